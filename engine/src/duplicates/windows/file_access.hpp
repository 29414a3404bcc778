// Files below a root for the content reader, on Windows: handles opened relative to the root's
// handle (NtCreateFile), read with ReadFile at an offset.
//
//   WindowsFileAccess   the raw operations StagedReader stages (see staged_reader.hpp)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "duplicates/content_reader.hpp"
#include "duplicates/staged_reader.hpp"
#include "fs/windows/handle.hpp"

namespace dw::engine {

class WindowsFileAccess {
public:
    using File = dw::fs::windows_impl::UniqueHandle;

    // Fails with the system's text when `root` cannot be opened.
    static dw::Expected<WindowsFileAccess, std::string> open_root(const std::filesystem::path& root,
                                                                  ReadSome read_some);

    File open(const wchar_t* path, Extent extent) const;
    bool identify(const File& file, dw::fs::EntryAttributes& opened) const;
    std::int64_t read_at(const File& file, std::uint64_t offset, unsigned char* buffer, std::size_t size) const {
        return read_some_(reinterpret_cast<std::intptr_t>(file.get()), offset, buffer, size);
    }

private:
    WindowsFileAccess(File root, ReadSome read_some) : root_(std::move(root)), read_some_(read_some) {}

    File root_;
    ReadSome read_some_;
};

}  // namespace dw::engine
