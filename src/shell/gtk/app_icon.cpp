#include "shell/gtk/app_icon.hpp"

#include <system_error>

#include "platform/atomic_file.hpp"

namespace dw {
namespace {

// Two tall loops meeting in a V above an arc, with a four-pointed star inside, on 600 units.
constexpr std::string_view kSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 600 600">
  <rect width="600" height="600" rx="150" fill="#5AAA50"/>
  <path d="M221.6 306.5 C206 236 198 115 229 115 C262 115 292 206 300 270 C308 206 338 115 371 115 C402 115 394 236 378.4 306.5 A122 122 0 1 1 221.6 306.5"
        fill="none" stroke="#FFFFFF" stroke-width="38" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M300 334 Q306 380 352 386 Q306 392 300 438 Q294 392 248 386 Q294 380 300 334 Z" fill="#FFFFFF"/>
</svg>
)svg";

GdkPixbuf* render(int size) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (!loader) return nullptr;
    gdk_pixbuf_loader_set_size(loader, size, size);
    GdkPixbuf* pixbuf = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(kSvg.data()), kSvg.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (ok) pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

std::string_view app_icon_svg() { return kSvg; }

GList* app_icon_pixbufs() {
    GList* list = nullptr;
    for (int size : {16, 32, 48, 64, 128, 256})
        if (GdkPixbuf* pixbuf = render(size)) list = g_list_append(list, pixbuf);
    return list;
}

std::optional<std::filesystem::path> write_app_icon_file(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::nullopt;
    auto file = folder / "dustwick.svg";
    if (!write_file_atomically(file, kSvg)) return std::nullopt;
    return file;
}

}  // namespace dw
