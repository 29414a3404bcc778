/*
 * Decides which addresses belong to the page's own origin and which stored files they name. Both
 * judge_navigation and page_file_for start from is_page_address, which needs the origin as a
 * case-insensitive prefix followed by the end of the text or a separator.
 */
#include "shell/windows/page_address.hpp"

#include <cctype>

#include "shell/web/reply_headers.hpp"

namespace dw::winshell {
namespace {

// Case is folded byte by byte with tolower, and a text shorter than the prefix never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

bool is_page_address(std::string_view url) {
    if (!starts_with_ignoring_case(url, kPageOrigin)) return false;
    if (url.size() == kPageOrigin.size()) return true;
    const char next = url[kPageOrigin.size()];
    return next == '/' || next == '?' || next == '#';
}

Navigation judge_navigation(std::string_view url) {
    if (is_page_address(url)) return Navigation::Stay;
    if (starts_with_ignoring_case(url, "https://") || starts_with_ignoring_case(url, "http://"))
        return Navigation::OpenInBrowser;
    return Navigation::Refuse;
}

PageFile page_file_for(std::string_view url) {
    constexpr PageFile kNotFound{404, nullptr};
    if (!is_page_address(url)) return kNotFound;
    std::string_view path = url.substr(kPageOrigin.size());
    // The query and fragment are cut off first: "/app.js?v=1#top" looks up "/app.js".
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) path = "/";
    // Looked up as written, never resolved against a folder: a path that climbs names no file.
    const PageAsset* asset = find_page_asset(path);
    return asset ? PageFile{200, asset} : kNotFound;
}

std::string page_response_headers(const PageAsset& asset) {
    std::string headers = "Content-Type: " + std::string(asset.mime) + "\r\nCache-Control: no-store";
    for (const auto& [name, value] : security_headers()) headers += "\r\n" + name + ": " + value;
    return headers;
}

}  // namespace dw::winshell
