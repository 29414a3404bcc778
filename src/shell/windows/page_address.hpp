// Where the WebView2 window's page lives and what the view may load, as pure rules (tested on
// every system). The page is served by the program itself under one reserved host name, so it
// needs no folder on disk and no server.
//
//   kPageOrigin              "https://dustwick.example": a name reserved for examples, which
//                            no real site can hold
//   kPageStart               the address the window opens
//   is_page_address          an address of the page's own origin, and nothing that only looks
//                            like one
//   Navigation, judge_navigation
//                            stay (the page's own), hand to the default browser (a web address
//                            elsewhere), or refuse
//   PageFile, page_file_for  the stored file a request asks for, or "not found"
//   page_response_headers    the headers the stored file is served with
#pragma once

#include <string>
#include <string_view>

#include "shell/assets/page_assets.hpp"

namespace dw::winshell {

inline constexpr std::string_view kPageOrigin = "https://dustwick.example";
inline constexpr std::string_view kPageStart = "https://dustwick.example/index.html";
// The filter the view reports requests through.
inline constexpr std::string_view kPageRequestFilter = "https://dustwick.example/*";

// Scheme and host compared without regard to case, as the view writes them in lower case; a
// port, user information or a longer host name is another origin.
bool is_page_address(std::string_view url);

enum class Navigation {
    Stay,           // the page's own address
    OpenInBrowser,  // an http or https address elsewhere: the default browser shows it
    Refuse,         // anything else (files, scripts, data, other schemes)
};
Navigation judge_navigation(std::string_view url);

struct PageFile {
    int status;               // 200 or 404
    const PageAsset* asset;   // the file for 200, else null
};

// The path of a page address, without its query or fragment, names a stored file exactly as
// written ("/" is "/index.html"). A path that climbs ("." or ".." segments, also percent-encoded,
// or backslashes) or an address of another origin is "not found", whatever it might lead to.
PageFile page_file_for(std::string_view url);

// "Name: value" lines joined by CR LF, as the view takes them: the file's type, no caching (the
// page changes with the program), and the loopback server's security headers.
std::string page_response_headers(const PageAsset& asset);

}  // namespace dw::winshell
