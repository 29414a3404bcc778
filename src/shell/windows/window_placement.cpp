/*
 * Turns the logical page sizes into window rectangles in a monitor's pixels: each size is scaled
 * to the DPI, the frame is added around it, and the result is clamped between the minimum and the
 * work area and then centred.
 */
#include "shell/windows/window_placement.hpp"

#include <algorithm>
#include <cstdint>

namespace dw::winshell {

int scale_to_dpi(int logical, unsigned dpi) {
    if (dpi == 0) dpi = 96;
    // The product is taken in 64 bits so a large size times the DPI cannot overflow int, and the
    // +48 (half of 96) rounds to nearest. For example, 7 logical pixels at 120 DPI give (840 + 48)
    // / 96 = 9, where 8.75 is exact.
    return static_cast<int>((static_cast<std::int64_t>(logical) * dpi + 48) / 96);
}

Size minimum_window_size(unsigned dpi, const Frame& frame) {
    return {scale_to_dpi(kMinimumPageSize.width, dpi) + frame.left + frame.right,
            scale_to_dpi(kMinimumPageSize.height, dpi) + frame.top + frame.bottom};
}

Rect initial_window_rect(const Rect& work_area, unsigned dpi, const Frame& frame) {
    const Size minimum = minimum_window_size(dpi, frame);
    const int area_width = work_area.right - work_area.left;
    const int area_height = work_area.bottom - work_area.top;
    const int width = std::max(minimum.width,
                               std::min(scale_to_dpi(kPageSize.width, dpi) + frame.left + frame.right, area_width));
    const int height = std::max(minimum.height,
                                std::min(scale_to_dpi(kPageSize.height, dpi) + frame.top + frame.bottom, area_height));
    // With a 1280 × 800 work area at 96 DPI and a frame of 8, 31, 8, 8, the window is 1116 × 759
    // and starts 82 and 20 pixels in. When the minimum is wider than the area, the max(0, …) puts
    // it at the work area's left edge.
    const int left = work_area.left + std::max(0, (area_width - width) / 2);
    const int top = work_area.top + std::max(0, (area_height - height) / 2);
    return {left, top, left + width, top + height};
}

}  // namespace dw::winshell
