#include "duplicates/content_reader.hpp"

#include <windows.h>

#include "duplicates/find_duplicates.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/path_rules.hpp"

namespace dw::engine {

using dw::fs::windows_impl::UniqueHandle;

namespace {

bool is_absolute(const wchar_t* path) {
    return (path[0] != L'\0' && path[1] == L':') || (dw::fs::windows_rules::is_separator(path[0]) &&
                                                      dw::fs::windows_rules::is_separator(path[1]));
}

// Reads until `wanted` bytes or the end of the file; false on a read error.
bool read_fully(HANDLE file, unsigned char* into, std::uint64_t wanted, std::uint64_t& got) {
    got = 0;
    while (got < wanted) {
        const std::uint64_t left = wanted - got;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(file, into + got, chunk, &read, nullptr)) return false;
        if (read == 0) break;  // the end of the file
        got += read;
    }
    return true;
}

}  // namespace

struct ContentReader::Native {
    UniqueHandle root;

    // The file as itself, relative to the root's handle; by its whole path when it is absolute
    // or the root could not be opened.
    UniqueHandle open(const wchar_t* path) const {
        DWORD error = 0;
        if (root && !is_absolute(path)) {
            return dw::fs::windows_impl::open_child(root.get(), path, GENERIC_READ,
                                                    dw::fs::windows_impl::OpenShape::NonFolder, error,
                                                    dw::fs::windows_impl::ReadPattern::Sequential);
        }
        return dw::fs::windows_impl::open_path(std::filesystem::path(path), GENERIC_READ,
                                               dw::fs::windows_impl::LinkMode::Itself, error);
    }
};

ContentReader::ContentReader(const std::filesystem::path& root) : buffer_(new unsigned char[kFullReadBytes]) {
    DWORD error = 0;
    native_.reset(new Native{dw::fs::windows_impl::open_path(root, dw::fs::windows_impl::kFolderListAccess,
                                                             dw::fs::windows_impl::LinkMode::Follow, error)});
}

ContentReader::~ContentReader() = default;

bool ContentReader::hash_first_part(const wchar_t* path, std::uint64_t limit, Blake3Hasher& hasher,
                                    std::uint64_t& bytes_read) {
    const UniqueHandle file = native_->open(path);
    if (!file) return false;
    std::uint64_t filled = 0;
    if (!read_fully(file.get(), buffer_.get(), limit, filled)) return false;
    hasher.update(buffer_.get(), filled);
    bytes_read = filled;
    total_bytes_read_ += filled;
    return true;
}

bool ContentReader::hash_rest(const wchar_t* path, std::uint64_t offset, Blake3Hasher& hasher) {
    const UniqueHandle file = native_->open(path);
    if (!file) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > 0 && !SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN)) return false;
    for (;;) {
        std::uint64_t got = 0;
        if (!read_fully(file.get(), buffer_.get(), kFullReadBytes, got)) return false;
        hasher.update(buffer_.get(), static_cast<std::size_t>(got));
        total_bytes_read_ += got;
        if (got < kFullReadBytes) return true;
    }
}

}  // namespace dw::engine
