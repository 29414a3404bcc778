#include "fs/lowercase.hpp"

#include <windows.h>

#include "fs/utf16.hpp"
#include "fs/utf8.hpp"

namespace dw::fs {

std::string lowercase_name(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    bool ascii_only = true;
    utf8::decode(text, [&](char32_t cp) {
        if (cp == 0x130) {
            // CAPITAL I WITH DOT ABOVE lower-cases to two code points, which the system's
            // one-to-one mapping does not do.
            units += u"i\u0307";
        } else if (cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        if (cp >= 0x80) ascii_only = false;
    });
    if (ascii_only) {
        for (char16_t& unit : units) {
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
        }
        return utf16::to_utf8(units);
    }
    // The invariant locale's lower-case mapping: the same for every user, whatever their language.
    std::wstring lowered(units.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, reinterpret_cast<const wchar_t*>(units.data()),
                                     static_cast<int>(units.size()), lowered.data(), static_cast<int>(lowered.size()),
                                     nullptr, nullptr, 0);
    if (length <= 0) return utf16::to_utf8(units);
    lowered.resize(static_cast<std::size_t>(length));
    return utf16::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(lowered.data()), lowered.size()));
}

}  // namespace dw::fs
