// Texts for a notification balloon: its title and body live in fixed buffers of UTF-16 units.
#pragma once

#include <cstddef>
#include <string>

namespace dw {

inline constexpr std::size_t kBalloonTitleUnits = 64;  // NOTIFYICONDATAW::szInfoTitle
inline constexpr std::size_t kBalloonBodyUnits = 256;  // NOTIFYICONDATAW::szInfo
inline constexpr std::size_t kTipUnits = 128;          // NOTIFYICONDATAW::szTip

// `text` as it fits a buffer of `capacity` units with its terminating NUL: whole when it does,
// otherwise cut and ended with "…", never between the two halves of a surrogate pair.
inline std::u16string fit_units(std::u16string text, std::size_t capacity) {
    if (capacity == 0) return {};
    if (text.size() < capacity) return text;
    std::size_t keep = capacity >= 2 ? capacity - 2 : 0;  // room for "…" and the NUL
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
    if (capacity >= 2) text.push_back(u'\u2026');
    return text;
}

}  // namespace dw
