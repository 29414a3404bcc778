// Opening an address with the user's default handler, through GIO.
#pragma once

#include "platform/link_opener.hpp"

namespace dw {

class GioLinkOpener final : public LinkOpener {
public:
    Expected<void, std::string> open_url(const std::string& url) override;
};

}  // namespace dw
