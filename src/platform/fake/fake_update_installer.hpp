// An installer that keeps what it was given, for tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/update_installer.hpp"

namespace dw {

class FakeUpdateInstaller final : public UpdateInstaller {
  public:
    bool in_place = true;
    AfterInstall after = AfterInstall::Restart;
    std::string failure;  // when not empty, install fails with it

    bool can_install_in_place() const override { return in_place; }
    Expected<AfterInstall, std::string> install(const VerifiedRelease& release) override {
        std::lock_guard lock(mutex_);
        if (!failure.empty()) return fail(failure);
        installed_.emplace_back(release.bytes);
        return after;
    }
    std::vector<std::string> installed() const {
        std::lock_guard lock(mutex_);
        return installed_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> installed_;
};

}  // namespace dw
