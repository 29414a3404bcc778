// The program's icon as a Windows icon handle, made from app_icon_pixels at the size asked for.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace dw::winshell {

struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using AppIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// Null when the system refuses the bitmap: the tray icon then has no image.
AppIcon make_app_icon(int size);

}  // namespace dw::winshell
