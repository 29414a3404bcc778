// Single-step changes and reads of one path, each failing with the system's text: what moving a
// startup file aside and back, and reading small configuration files, are made of.
//
//   read_attributes_following   the attributes of what a path names, links followed
//   create_folders              a folder and its missing parents
//   move_replacing              a rename on one volume, replacing an existing file
//   delete_file                 a file or link itself
//   remove_empty_folder         a folder only while it is empty
//   read_small_file             a whole file up to a size limit
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "fs/entry.hpp"

namespace dw::fs {

dw::Expected<EntryAttributes, std::string> read_attributes_following(const std::filesystem::path& path);

dw::Expected<void, std::string> create_folders(const std::filesystem::path& path);

dw::Expected<void, std::string> move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

dw::Expected<void, std::string> delete_file(const std::filesystem::path& path);

dw::Expected<void, std::string> remove_empty_folder(const std::filesystem::path& path);

// The file's bytes, links followed. A file larger than `max_bytes` fails: callers treat such a
// file as unreadable rather than holding an arbitrary amount of memory for it.
dw::Expected<std::string, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace dw::fs
