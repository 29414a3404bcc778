/*
 * Opens web addresses in the default browser through the shell, after checking that they start
 * with an http or https scheme.
 */
#include "platform/windows/shell_link_opener.hpp"

#include <windows.h>

#include <shellapi.h>

#include "fs/utf16.hpp"
#include "fs/windows/system_error.hpp"

namespace dw {

bool is_web_address(std::string_view url) {
    auto starts_with = [&](std::string_view prefix) {
        // A shorter text cannot match and is never read past its end.
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return starts_with("http://") || starts_with("https://");
}

Expected<void, std::string> ShellLinkOpener::open_url(const std::string& url) {
    if (!is_web_address(url)) return fail("Only web addresses can be opened: " + url);
    const std::u16string wide = dw::fs::utf16::from_utf8(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No UI of the shell's own on failure: the page shows the message.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = reinterpret_cast<const wchar_t*>(wide.c_str());
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return fail(dw::fs::windows_impl::last_error_text());
    return {};
}

}  // namespace dw
