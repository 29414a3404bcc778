// The program's icon in its windows: the theme's icon of the installed program when it runs
// from its package, the drawing beside the build when it runs from the build folder.
//
//   app_icon_pixbufs   a drawing on disk at the sizes window managers pick from
//   use_app_icon       makes the program's icon the one every window of it shows
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "platform/program_files.hpp"

namespace dw {

// A list of GdkPixbuf*, largest last; free with g_list_free_full(list, g_object_unref).
// Empty when the drawing cannot be read.
GList* app_icon_pixbufs(const std::filesystem::path& drawing);

// Without an icon of the program's own, windows keep the toolkit's default.
void use_app_icon(const ProgramFiles& files);

}  // namespace dw
