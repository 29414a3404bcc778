// Files below a root for the content reader, on Linux: descriptors opened with openat(2) from the
// root's descriptor, read with pread(2).
//
//   LinuxFileAccess   the raw operations StagedReader stages (see staged_reader.hpp)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "duplicates/content_reader.hpp"
#include "duplicates/staged_reader.hpp"
#include "fs/linux/descriptor.hpp"

namespace dw::engine {

class LinuxFileAccess {
public:
    using File = dw::fs::linux_impl::UniqueFd;

    // Fails with the system's text when `root` cannot be opened.
    static dw::Expected<LinuxFileAccess, std::string> open_root(const std::filesystem::path& root, ReadSome read_some);

    File open(const char* path, Extent extent) const;
    bool identify(const File& file, dw::fs::EntryAttributes& opened) const;
    std::int64_t read_at(const File& file, std::uint64_t offset, unsigned char* buffer, std::size_t size) const {
        return read_some_(file.get(), offset, buffer, size);
    }

private:
    LinuxFileAccess(File root, ReadSome read_some) : root_(std::move(root)), read_some_(read_some) {}

    File root_;
    ReadSome read_some_;
};

}  // namespace dw::engine
