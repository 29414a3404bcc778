// Showing an address in the user's default browser.
#pragma once

#include <string>

#include "common/result.hpp"

namespace dw {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Asks the system's default handler to open `url`; fails with the system's message.
    virtual Expected<void, std::string> open_url(const std::string& url) = 0;
};

}  // namespace dw
