/*
 * Converts between UTF-16 code units and UTF-8 text. Surrogate pairs are combined and split here,
 * while the byte encoding, the decoding and the U+FFFD substitution are left to the utf8
 * functions. is_well_formed applies the same pairing test that to_utf8 uses.
 */
#include "fs/utf16.hpp"

#include "fs/utf8.hpp"

namespace dw::fs::utf16 {

namespace {

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (is_high(u) && i + 1 < units.size() && is_low(units[i + 1])) {
            // Takes ten bits from each unit: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            utf8::append(out, cp);
            ++i;
        } else {
            // A lone surrogate is written as U+FFFD by append().
            utf8::append(out, u);
        }
    }
    return out;
}

std::u16string from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    utf8::decode(text, [&](char32_t cp) {
        // decode never yields a surrogate or anything above 0x10FFFF, so values below 0x10000 fit
        // in one unit.
        if (cp >= 0x10000) {
            // For 0x1F600, subtracting 0x10000 leaves 0xF600, which splits into 0xD800 + 0x3D and
            // 0xDC00 + 0x200.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    });
    return out;
}

bool is_well_formed(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (is_high(units[i])) {
            // A high unit at the end, or one followed by a non-low unit, is unpaired.
            if (i + 1 >= units.size() || !is_low(units[i + 1])) return false;
            ++i;
        } else if (is_low(units[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace dw::fs::utf16
