// Moving a file or folder to the user's recycle bin (the freedesktop Trash on Linux).
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace dw {

class RecycleBin {
public:
    virtual ~RecycleBin() = default;
    // Moves the entry (a whole folder with its contents) in one operation; fails with the
    // system's message when it cannot be moved, in which case nothing of it was moved.
    virtual Expected<void, std::string> move_to_trash(const std::filesystem::path& path) = 0;
};

}  // namespace dw
