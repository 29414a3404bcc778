// The tray icon's menu, the same in every desktop shell: ids and texts in order (an empty id is
// the separator).
#pragma once

#include <string_view>

namespace dw {

struct TrayEntry {
    std::string_view id;
    std::string_view text;
};

inline constexpr TrayEntry kTrayEntries[] = {
    {"open", "Open Dustwick"},
    {"scan", "Scan now"},
    {"", ""},
    {"quit", "Quit Dustwick"},
};

}  // namespace dw
