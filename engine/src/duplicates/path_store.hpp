// The walked files' paths, back to back and NUL-terminated, so that a file costs no allocation of
// its own until it turns out to have a twin.
//
//   PathStore::add     keeps one path, returns its id; ids grow in the order paths are added
//   PathStore::append  takes over another store's paths after this one's, ids still growing
//   PathStore::c_str / view   a kept path by id
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "fs/entry.hpp"

namespace dw::engine {

class PathStore {
public:
    // An id is (block << kBlockBits) + offset: every block owns the same span of ids whatever its
    // real size, so blocks can start small (a folder of a few files costs little) and a store's
    // blocks can move into another without copying a path.
    std::size_t add(dw::fs::NativeView path) {
        const std::size_t needed = path.size() + 1;
        if (blocks_.empty() || used_ + needed > std::min(capacity_, kMaxBlockChars)) {
            capacity_ = std::min(kMaxBlockChars, std::max(kFirstBlockChars, capacity_ * 2));
            // A path longer than a block gets a block of its own.
            capacity_ = std::max(capacity_, needed);
            blocks_.emplace_back(new dw::fs::NativeChar[capacity_]);
            used_ = 0;
        }
        dw::fs::NativeChar* at = blocks_.back().get() + used_;
        std::copy(path.begin(), path.end(), at);
        at[path.size()] = dw::fs::NativeChar{};
        const std::size_t id = ((blocks_.size() - 1) << kBlockBits) + used_;
        used_ += needed;
        return id;
    }

    // Moves `other`'s paths behind this store's; returns what to add to an id of `other` to get
    // its id here. `other` is left empty.
    std::size_t append(PathStore&& other) {
        const std::size_t shift = blocks_.size() << kBlockBits;
        if (other.blocks_.empty()) return shift;
        for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
        used_ = other.used_;
        capacity_ = other.capacity_;
        other.blocks_.clear();
        other.used_ = other.capacity_ = 0;
        return shift;
    }

    const dw::fs::NativeChar* c_str(std::size_t id) const {
        return blocks_[id >> kBlockBits].get() + (id & ((std::size_t{1} << kBlockBits) - 1));
    }
    dw::fs::NativeView view(std::size_t id) const { return dw::fs::NativeView(c_str(id)); }

private:
    static constexpr std::size_t kBlockBits = 20;
    static constexpr std::size_t kFirstBlockChars = 256;
    // The span of ids a block owns: no block may hold more, and no path is that long.
    static constexpr std::size_t kMaxBlockChars = std::size_t{1} << kBlockBits;

    std::vector<std::unique_ptr<dw::fs::NativeChar[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dw::engine
