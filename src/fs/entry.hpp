// What the file-system layer tells about one directory entry, the same on every platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dw::fs {

// Path characters as the platform stores them (bytes on Linux, UTF-16 units on Windows).
using NativeChar = std::filesystem::path::value_type;
using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<NativeChar>;

// The entry itself, never what a link points to.
enum class EntryKind {
    File,
    Directory,
    Link,     // a symbolic link (on Windows: a name-surrogate reparse point)
    Other,    // socket, fifo, device
    Unknown,  // the entry could not be read
};

// Nanoseconds since 1970-01-01 UTC. Finer than the 100 ns ticks the scans compute with;
// see file_time.hpp for the conversions.
using FileTime = std::int64_t;

// Which file an entry is: the device (volume) holding it and the file's number there. Two names
// with the same id are one file; a name whose id changed now names another file. An index of 0
// means the system did not tell.
struct FileId {
    std::uint64_t device = 0;  // Linux: st_dev; Windows: the volume's serial number
    std::uint64_t index = 0;   // Linux: st_ino; Windows: the file index (file reference number)

    friend bool operator==(const FileId&, const FileId&) = default;
};

// A directory entry's attributes, read without following links.
struct EntryAttributes {
    EntryKind kind = EntryKind::Unknown;
    std::uint64_t size = 0;
    FileTime last_write = 0;
    std::uint32_t owner_uid = 0;  // the owning user; 0 where the platform has no numeric owner
    FileId id;
    // The space the entry takes on its volume (blocks, so a sparse file counts only what it
    // holds), and its number of names: 0 where the listing does not tell (Windows lists
    // allocation but no link count).
    std::uint64_t allocated = 0;
    std::uint32_t links = 0;
};

}  // namespace dw::fs
