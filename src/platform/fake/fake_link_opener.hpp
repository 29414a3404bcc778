// A link opener that records addresses instead of starting a browser, for tests.
#pragma once

#include <mutex>
#include <vector>

#include "platform/link_opener.hpp"

namespace dw {

class FakeLinkOpener final : public LinkOpener {
public:
    std::string failure;  // when set, every open fails with this text

    Expected<void, std::string> open_url(const std::string& url) override {
        std::lock_guard lock(mutex_);
        if (!failure.empty()) return fail(failure);
        opened_.push_back(url);
        return {};
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

}  // namespace dw
