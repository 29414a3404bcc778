// A launcher that records what it was asked to start instead of starting it, for tests. Programs
// are found among the names it was told about.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/process_launcher.hpp"

namespace dw {

class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Started {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };

    std::string failure;  // when set, start and open_folder fail with this text

    // `name` is found as `resolved`.
    void add_program(std::string name, std::filesystem::path resolved) { programs_[std::move(name)] = std::move(resolved); }

    std::optional<std::filesystem::path> find_program(std::string_view name) const override {
        auto it = programs_.find(std::string(name));
        if (it == programs_.end()) return std::nullopt;
        return it->second;
    }
    Expected<void, std::string> start(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments) override {
        std::lock_guard lock(mutex_);
        if (!failure.empty()) return fail(failure);
        started_.push_back({program, arguments});
        return {};
    }
    Expected<void, std::string> open_folder(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex_);
        if (!failure.empty()) return fail(failure);
        opened_.push_back(folder);
        return {};
    }

    std::vector<Started> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::filesystem::path> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::map<std::string, std::filesystem::path> programs_;
    mutable std::mutex mutex_;
    std::vector<Started> started_;
    std::vector<std::filesystem::path> opened_;
};

}  // namespace dw
