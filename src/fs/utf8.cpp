/*
 * Decodes UTF-8 bytes into code points and encodes code points back into UTF-8. classify gives
 * each lead byte its sequence length and the allowed range of the second byte, and decode checks
 * that range before gathering continuation bytes. sanitize chains decode into append, so its
 * output is always well-formed UTF-8.
 */
#include "fs/utf8.hpp"

#include <cstdint>

namespace dw::fs::utf8 {

namespace {

struct LeadByte {
    int length;               // 0: never starts a sequence
    unsigned char second_lo;  // allowed range of the second byte
    unsigned char second_hi;
};

// Well-formed sequences as the Unicode standard's table of UTF-8 byte sequences lists them.
LeadByte classify(unsigned char b) {
    // C0 and C1 would only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    // A second byte below A0 after E0 would encode a value under 0x800 overlong.
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    // Capping at 9F keeps the surrogates D800 to DFFF out.
    if (b == 0xED) return {3, 0x80, 0x9F};
    // A second byte of at least 90 after F0 rejects overlong four-byte forms.
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    // Capping at 8F stops code points above 0x10FFFF.
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

void decode(std::string_view bytes, FunctionRef<void(char32_t)> sink) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            sink(b0);
            ++i;
            continue;
        }
        const LeadByte lead = classify(b0);
        // Only one byte is consumed here, so the next byte is examined afresh as a possible lead.
        if (lead.length == 0 || i + 1 >= n || s[i + 1] < lead.second_lo || s[i + 1] > lead.second_hi) {
            sink(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead's payload bits. For E2 82 AC the mask is 0x0F, and the steps give 0x2,
        // then 0x82, then 0x20AC.
        char32_t cp = b0 & (0xFF >> (lead.length + 1));
        cp = (cp << 6) | (s[i + 1] & 0x3F);
        int taken = 2;
        // The second-byte range already excludes overlong, surrogate and out-of-range values, so
        // later bytes only need the 10xxxxxx pattern.
        while (taken < lead.length && i + taken < n && (s[i + taken] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i + taken] & 0x3F);
            ++taken;
        }
        if (taken < lead.length) {
            // A truncated sequence is one maximal subpart, replaced once.
            sink(kReplacement);
        } else {
            sink(cp);
        }
        // After a truncated sequence, the byte that broke it is read again as a new lead.
        i += static_cast<std::size_t>(taken);
    }
}

void append(std::string& out, char32_t cp) {
    // Surrogates and values beyond 0x10FFFF cannot be encoded, so they become U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    decode(bytes, [&](char32_t cp) { append(out, cp); });
    return out;
}

}  // namespace dw::fs::utf8
