// The one Space Map the back end holds between calls: the tree of the latest scan, its root and
// its generation, until it is closed or replaced. Freed with the last reference to it, and the
// freed pages handed back to the system then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "space/space_walk.hpp"

namespace dw::space {

class HeldMap {
public:
    HeldMap(std::uint64_t generation, std::filesystem::path root, SpaceScan scan)
        : generation(generation), root(std::move(root)), scan(std::move(scan)) {}

    // Every read and change of `scan` after the map is shared holds the lock.
    std::mutex mutex;
    const std::uint64_t generation;
    const std::filesystem::path root;  // canonical

private:
    // Destroyed after the tree (members go in reverse order): trims once the tree's blocks are
    // back with the allocator.
    struct HandBack {
        HandBack() = default;
        HandBack(const HandBack&) = delete;
        ~HandBack();
    } hand_back_;

public:
    SpaceScan scan;
};

}  // namespace dw::space
