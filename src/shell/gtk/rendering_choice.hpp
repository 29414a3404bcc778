// How the window draws on a machine without a render device. There, every GL or EGL start loads
// Mesa's software renderer and LLVM (hundreds of milliseconds of relocation per process, tens of
// megabytes each), and the view's composited mode draws through that renderer too. So the toolkit
// starts without GL, WebKit's UI process never opens an EGL display (no buffer sharing, no render
// device to ask about), and the view draws without composition: the same page, drawn by the CPU.
// With a render device nothing changes.
//
//   Rendering            the environment the program and the view's processes start with, and
//                        whether the view composites
//   choose_rendering     the choice, from whether the machine has a render device
//   has_render_node      whether a folder like /dev/dri holds a render node (renderD*)
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

namespace dw {

struct Rendering {
    // Set before anything starts, where the user has not set them: the toolkit and WebKit read
    // them once, and the view's processes inherit them.
    std::vector<std::pair<const char*, const char*>> environment;
    bool view_accelerated = true;  // false: the view never composites (hardware acceleration off)
};

Rendering choose_rendering(bool has_render_device);

bool has_render_node(const std::filesystem::path& dri_folder);

}  // namespace dw
