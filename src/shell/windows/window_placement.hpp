// The WebView2 window's size and place, as pure rules (tested on every system). Sizes are given
// in logical pixels and scaled by the monitor's dots per inch (96 is 100 %); the page's area is
// the window's client area, so the frame the system draws comes on top.
//
//   kPageSize, kMinimumPageSize   1100 × 720 at first, never below 900 × 620
//   scale_to_dpi                  logical pixels to the monitor's pixels
//   Frame                         the frame's thickness around the client area, in pixels
//   initial_window_rect           the window centred in the monitor's work area
//   minimum_window_size           what the window may not be resized below
#pragma once

namespace dw::winshell {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect&) const = default;
};

struct Frame {
    int left = 0;
    int top = 0;  // the title bar included
    int right = 0;
    int bottom = 0;
};

inline constexpr Size kPageSize{1100, 720};
inline constexpr Size kMinimumPageSize{900, 620};

// Rounded to the nearest pixel; a DPI of 0 (the system could not say) counts as 96.
int scale_to_dpi(int logical, unsigned dpi);

// The window with its frame, centred in `work_area` (the monitor without the taskbar). On a work
// area too small for it the window is cut to the work area, but not below its minimum size; it
// then starts at the work area's top left, so its title bar stays on the screen.
Rect initial_window_rect(const Rect& work_area, unsigned dpi, const Frame& frame);

Size minimum_window_size(unsigned dpi, const Frame& frame);

}  // namespace dw::winshell
