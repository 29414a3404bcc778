/*
 * Pure checks the loopback server applies to requests: exact Host and Origin matches against the
 * two loopback spellings with the port, a bracket-depth scan of JSON text, a token comparison
 * whose time does not depend on where a guess goes wrong, a reading of Accept-Encoding for "br",
 * and the framing of one Server-Sent Events message. Two local helpers, space-and-tab trimming and
 * ASCII case-blind equality, serve only the header parse.
 */
#include "shell/web/request_guard.hpp"

#include <cctype>
#include <cstdlib>

namespace dw {
namespace {

// Strips only spaces and tabs, the whitespace that may surround header list items and parameters;
// any other character stays.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Lengths that differ fail at once; the cast to unsigned char keeps tolower defined for bytes
// above 127.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool host_allowed(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool origin_allowed(std::optional<std::string_view> origin, int port) {
    // A request without an Origin header passes this check and is left to the other rules.
    if (!origin) return true;
    const std::string suffix = ":" + std::to_string(port);
    return *origin == "http://127.0.0.1" + suffix || *origin == "http://localhost" + suffix;
}

bool json_nesting_within(std::string_view json, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            // A backslash skips the next character, so an escaped quote does not end the string;
            // in "\\" the second backslash is skipped and the quote after it closes the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Fails the moment the count passes the limit, whether or not the brackets close
            // later: "[[[[" with limit 3 fails at the fourth.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool tokens_equal(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at whatever the input, so the time taken does
    // not tell how much of a guess was right.
    unsigned char diff = given.size() == expected.size() ? 0 : 1;
    // Runs over the expected token's length only; a shorter guess is padded with zero bytes, and a
    // length mismatch has already set diff to 1.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(expected[i]));
    }
    // An empty expected token never matches, even an empty guess.
    return diff == 0 && !expected.empty();
}

bool accepts_brotli(std::string_view header) {
    while (!header.empty()) {
        auto comma = header.find(',');
        // Each comma-separated item is trimmed, and the rest of the header is kept for the next
        // turn; it becomes empty once no comma is left.
        std::string_view item = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        auto semi = item.find(';');
        std::string_view coding = trim(item.substr(0, semi));
        // Only the coding named exactly "br", in any case, counts; "brotli" does not.
        if (!iequals(coding, "br")) continue;
        if (semi == std::string_view::npos) return true;
        std::string_view param = trim(item.substr(semi + 1));
        // Only a first parameter written q=VALUE is read: "br;q=0" returns false at once,
        // "br;q=0.5" true; any other parameter leaves br accepted.
        if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
            return std::strtod(std::string(param.substr(2)).c_str(), nullptr) > 0.0;
        return true;
    }
    return false;
}

std::string format_sse_event(std::string_view name, std::string_view json_payload) {
    // Compact JSON never holds a raw line break, so one data line carries the whole payload.
    std::string out;
    // Sixteen bytes cover the fixed "event: ", "\ndata: " and "\n\n", 7 + 7 + 2.
    out.reserve(name.size() + json_payload.size() + 16);
    out += "event: ";
    out += name;
    out += "\ndata: ";
    out += json_payload;
    out += "\n\n";
    return out;
}

}  // namespace dw
