#include "fs/lowercase.hpp"

#include <locale.h>
#include <wctype.h>

#include "fs/utf8.hpp"

namespace dw::fs {

namespace {

// The C.UTF-8 locale carries the Unicode case mappings; created once and never changed.
locale_t unicode_ctype() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::string lowercase_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const locale_t locale = unicode_ctype();
    utf8::decode(text, [&](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp));
        } else if (cp == 0x130) {
            // CAPITAL I WITH DOT ABOVE lower-cases to two code points.
            out.push_back('i');
            utf8::append(out, 0x307);
        } else if (locale != static_cast<locale_t>(nullptr)) {
            utf8::append(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), locale)));
        } else {
            utf8::append(out, cp);
        }
    });
    return out;
}

}  // namespace dw::fs
