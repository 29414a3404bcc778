// How the window draws with and without a render device.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/gtk/rendering_choice.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

// With a device, nothing is set and the view composites; without one, exactly three variables are
// set and composition is off.
TEST(RenderingChoice, WithoutARenderDeviceNothingStartsGl) {
    const Rendering device = choose_rendering(true);
    EXPECT_TRUE(device.environment.empty());
    EXPECT_TRUE(device.view_accelerated);

    const Rendering software = choose_rendering(false);
    EXPECT_FALSE(software.view_accelerated);
    // A map compares the variables without depending on their order in the list.
    std::map<std::string, std::string> environment(software.environment.begin(), software.environment.end());
    EXPECT_EQ(environment, (std::map<std::string, std::string>{{"GDK_GL", "disable"},
                                                              {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                                              {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"}}));
}

// A display-only card (cardN) renders nothing: only a render node counts.
TEST(RenderingChoice, ARenderNodeIsARenderDevice) {
    dw::testing::TempTree tree;
    // A missing folder means no render node, because the iterator's error ends the loop at once.
    EXPECT_FALSE(has_render_node(tree / "absent"));
    tree.folder("dri");
    EXPECT_FALSE(has_render_node(tree / "dri"));
    tree.file("dri/card0", 0);
    // Neither card0 nor the by-path subfolder starts with "renderD", and the files inside that
    // subfolder are never listed.
    tree.file("dri/by-path/pci-0000:00:02.0-render", 0);
    EXPECT_FALSE(has_render_node(tree / "dri"));
    tree.file("dri/renderD128", 0);
    EXPECT_TRUE(has_render_node(tree / "dri"));
}

}  // namespace
}  // namespace dw
