// Notifications kept in memory, for tests.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifier.hpp"

namespace dw {

class FakeNotifier final : public Notifier {
  public:
    std::string failure;  // when not empty, notify fails with it (after recording the call)

    Expected<void, std::string> notify(const std::string& title, const std::string& body) override {
        std::lock_guard lock(mutex_);
        shown_.emplace_back(title, body);
        if (!failure.empty()) return fail(failure);
        return {};
    }
    std::vector<std::pair<std::string, std::string>> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> shown_;
};

}  // namespace dw
