// Opening a web address in the user's default browser through the shell (ShellExecuteExW).
#pragma once

#include "platform/link_opener.hpp"

namespace dw {

class ShellLinkOpener final : public LinkOpener {
public:
    // Only "http:" and "https:" addresses: the shell would also start a program or open a file
    // given its path, and the address can come from the environment.
    Expected<void, std::string> open_url(const std::string& url) override;
};

// True when `url` starts with "http://" or "https://", in any case.
bool is_web_address(std::string_view url);

}  // namespace dw
