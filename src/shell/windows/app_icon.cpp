/*
 * Turns the drawn pixels into an icon handle. The pixels are copied into a 32-bit top-down DIB
 * section whose masks match their 0xAARRGGBB layout, and an all-zero monochrome mask is added.
 * CreateIconIndirect then builds the icon from the pair, and both bitmaps are deleted here once it
 * is made.
 */
#include "shell/windows/app_icon.hpp"

#include <cstring>
#include <vector>

#include "shell/windows/app_icon_pixels.hpp"

namespace dw::winshell {

AppIcon make_app_icon(int size) {
    // A non-positive size falls back to 16, so app_icon_pixels returns size × size values and the
    // copy below fills the whole section.
    if (size <= 0) size = 16;
    auto pixels = app_icon_pixels(size);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;  // rows top to bottom, as the pixels are
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) return AppIcon();
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(pixels[0]));
    // The alpha channel decides what shows; the mask is only there because an icon needs one.
    std::vector<unsigned char> clear(static_cast<std::size_t>((size + 15) / 16) * 2 * size, 0);
    // Monochrome rows are padded to 16 bits, so each row takes (size + 15) / 16 * 2 bytes: for
    // size 20 that is 4 bytes a row, 80 in all.
    HBITMAP mask = CreateBitmap(size, size, 1, 1, clear.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    // If the mask could not be made, no icon is built and a null AppIcon is returned, after the
    // colour bitmap is still deleted.
    HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask != nullptr) DeleteObject(mask);
    return AppIcon(icon);
}

}  // namespace dw::winshell
