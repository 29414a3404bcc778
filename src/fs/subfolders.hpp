// The folders directly inside one folder, for choosing a folder: names only, never files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace dw::fs {

struct Subfolder {
    std::filesystem::path name;
    bool openable = false;  // whether this process could list it
};

// The real folders among `folder`'s children, in the order the system lists them. Links are
// left out, whatever they point to, so nothing outside `folder` is looked at or named. Fails
// with the system's text when `folder` cannot be opened or listed.
dw::Expected<std::vector<Subfolder>, std::string> list_subfolders(const std::filesystem::path& folder);

}  // namespace dw::fs
