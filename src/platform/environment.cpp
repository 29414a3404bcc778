#include "platform/environment.hpp"

#include <string>

#include "fs/utf8.hpp"

namespace dw {

std::optional<std::string> Environment::non_empty(std::string_view name) const {
    auto v = get(name);
    if (!v || v->empty() || !is_valid_utf8(*v)) return std::nullopt;
    return v;
}

std::string Environment::expand(std::string_view text) const {
    return expand_environment_references(text, [this](std::string_view name) { return get(name); });
}

std::string expand_environment_references(
    std::string_view text, const std::function<std::optional<std::string>(std::string_view name)>& lookup) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            at = open;
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // An unknown name keeps both of its signs, and the search goes on after the second one,
        // as the system's expansion does.
        auto value = name.empty() ? std::nullopt : lookup(name);
        if (value)
            out += *value;
        else
            out.append(text.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

bool is_valid_utf8(std::string_view s) {
    // Well-formed text is exactly the text that replacement leaves as it is.
    return dw::fs::utf8::sanitize(s) == s;
}

}  // namespace dw
