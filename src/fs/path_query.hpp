// Questions about single paths: kind, canonical form, owner of the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "fs/entry.hpp"

namespace dw::fs {

// The entry's own attributes (a link is not followed); the system's text on failure.
dw::Expected<EntryAttributes, std::string> read_attributes(const std::filesystem::path& path);

// True when the entry itself is a link; false when it is not or cannot be read.
bool is_link(const std::filesystem::path& path);

// True when the path names an existing folder, links followed; false when its attributes
// cannot be read.
bool is_existing_directory(const std::filesystem::path& path);

// The absolute path of an existing entry with every link resolved; the system's text on failure.
dw::Expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

// canonical_path for many paths in a row, most of them in the same folder as the one before:
// the previous path's parent, once resolved, is reused for the next path with the same parent
// text, so each path costs one look at its own last component. A last component that is a link
// is resolved in full, as canonical_path does.
class CanonicalPaths {
public:
    dw::Expected<std::filesystem::path, std::string> resolve(const std::filesystem::path& path);

private:
    std::filesystem::path parent_text_;
    std::filesystem::path canonical_parent_;
    bool have_parent_ = false;
};

// The user this process runs as, comparable with EntryAttributes::owner_uid.
std::uint32_t current_user_id();

}  // namespace dw::fs
