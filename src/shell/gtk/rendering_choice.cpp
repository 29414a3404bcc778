#include "shell/gtk/rendering_choice.hpp"

#include <system_error>

namespace dw {

Rendering choose_rendering(bool has_render_device) {
    if (has_render_device) return {};
    Rendering software;
    software.environment = {
        {"GDK_GL", "disable"},
        // Both are needed before WebKit's UI process leaves EGL alone: without buffer sharing it
        // still asks EGL for the render device unless told which one it is.
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
    };
    software.view_accelerated = false;
    return software;
}

bool has_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

}  // namespace dw
