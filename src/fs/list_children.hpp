// One folder's direct children with their attributes, without descending.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/result.hpp"
#include "fs/entry.hpp"

namespace dw::fs {

struct ChildEntry {
    std::filesystem::path path;
    std::filesystem::path name;
    EntryAttributes attributes;  // read without following links
    std::error_code error;       // set when the attributes could not be read
};

// Children in the order the system lists them. The folder itself may be reached through links;
// fails with the system's text when it cannot be opened. A listing that fails part-way keeps
// what it read and ends with one entry that could not be read: `error` set, `name` empty and
// `path` the folder's.
dw::Expected<std::vector<ChildEntry>, std::string> list_children(const std::filesystem::path& folder);

}  // namespace dw::fs
