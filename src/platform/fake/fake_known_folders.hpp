// Known folders held in memory, for tests.
#pragma once

#include <map>

#include "platform/known_folders.hpp"

namespace dw {

// find answers from a map filled by set, so a folder never set, or removed by unset, is not found;
// temp_dir returns the path given to set_temp, or "/tmp" until it is called.
class FakeKnownFolders final : public KnownFolders {
public:
    void set(KnownFolder which, std::filesystem::path p) { folders_[which] = std::move(p); }
    void unset(KnownFolder which) { folders_.erase(which); }
    void set_temp(std::filesystem::path p) { temp_ = std::move(p); }

    std::optional<std::filesystem::path> find(KnownFolder which) const override {
        auto it = folders_.find(which);
        if (it == folders_.end()) return std::nullopt;
        return it->second;
    }
    std::filesystem::path temp_dir() const override { return temp_; }

private:
    std::map<KnownFolder, std::filesystem::path> folders_;
    std::filesystem::path temp_ = "/tmp";
};

}  // namespace dw
