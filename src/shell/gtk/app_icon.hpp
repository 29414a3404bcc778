// The program's own icon, stored inside it: the logo mark, white on its green rounded square.
//
//   app_icon_svg          the drawing
//   app_icon_pixbufs      the drawing at the sizes window managers pick from
//   write_app_icon_file   the drawing as a file, for a tray host that reads icons from disk
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace dw {

std::string_view app_icon_svg();

// A list of GdkPixbuf*, largest last; free with g_list_free_full(list, g_object_unref).
// Empty when the drawing cannot be rendered.
GList* app_icon_pixbufs();

// Writes "dustwick.svg" into `folder` (created when missing) in one step and returns its path;
// nothing when it cannot be written.
std::optional<std::filesystem::path> write_app_icon_file(const std::filesystem::path& folder);

}  // namespace dw
