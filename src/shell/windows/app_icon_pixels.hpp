// The program's icon drawn without any graphics library, so the Windows front end can make its
// tray icon at the size the system asks for: the logo mark (two loops meeting in a V above an
// arc, a four-pointed star inside) in white on a green rounded square, as the Linux program's
// drawing has it.
#pragma once

#include <cstdint>
#include <vector>

namespace dw::winshell {

// `size` × `size` pixels, rows top to bottom, each pixel 0xAARRGGBB with straight alpha.
std::vector<std::uint32_t> app_icon_pixels(int size);

}  // namespace dw::winshell
