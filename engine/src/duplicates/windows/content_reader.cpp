#include "duplicates/content_reader.hpp"

#include <windows.h>

#include "duplicates/find_duplicates.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::engine {

namespace win = dw::fs::windows_impl;
using win::UniqueHandle;

namespace {

HANDLE handle_of(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }
std::intptr_t file_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

}  // namespace

std::int64_t read_some_from_system(std::intptr_t file, unsigned char* buffer, std::size_t size) {
    // ReadFile takes a 32-bit count; a shorter read is what callers are ready for anyway.
    const DWORD asked = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle_of(file), buffer, asked, &got, nullptr)) return -1;
    return got;
}

struct ContentReader::Native {
    UniqueHandle root;

    // The file itself, by its name relative to the root's handle, and only if it is the regular
    // file the walk saw. The open takes a reparse point as itself (FILE_OPEN_REPARSE_POINT), so a
    // link put at the file's name opens as a link and is refused; a folder on the way swapped for
    // a junction would lead elsewhere, and the file's volume, index, length and write time
    // (GetFileInformationByHandle) tell that it is another file.
    UniqueHandle open(const wchar_t* path, const FileStamp& seen) const {
        DWORD error = 0;
        UniqueHandle file = win::open_child(root.get(), path, GENERIC_READ, win::OpenShape::NonFolder, error,
                                            win::ReadPattern::Sequential);
        if (!file) return file;
        win::HandleAttributes attributes;
        if (!win::read_handle_attributes(file.get(), attributes, error) || !is_same_file(attributes.entry, seen)) {
            return {};
        }
        return file;
    }
};

dw::Expected<ContentReader, std::string> ContentReader::open(const std::filesystem::path& root, ReadSome read_some) {
    DWORD error = 0;
    UniqueHandle handle = win::open_path(root, win::kFolderListAccess, win::LinkMode::Follow, error);
    if (!handle) return dw::fail(win::system_text(error));
    return ContentReader(std::make_unique<Native>(Native{std::move(handle)}), read_some);
}

ContentReader::ContentReader(std::unique_ptr<Native> native, ReadSome read_some)
    : native_(std::move(native)), read_some_(read_some), buffer_(new unsigned char[kFullReadBytes]) {}

ContentReader::~ContentReader() = default;
ContentReader::ContentReader(ContentReader&&) noexcept = default;
ContentReader& ContentReader::operator=(ContentReader&&) noexcept = default;

bool ContentReader::hash_first_part(const wchar_t* path, const FileStamp& seen, std::uint64_t limit,
                                    Blake3Hasher& hasher) {
    const UniqueHandle file = native_->open(path, seen);
    if (!file) return false;
    const std::uint64_t wanted = seen.size < limit ? seen.size : limit;
    std::uint64_t filled = 0;
    while (filled < wanted) {
        const std::int64_t got = read_some_(file_of(file.get()), buffer_.get() + filled,
                                            static_cast<std::size_t>(wanted - filled));
        if (got < 0) return false;
        if (got == 0) break;
        filled += static_cast<std::uint64_t>(got);
    }
    total_bytes_read_ += filled;
    if (filled != wanted) return false;  // it ended early: shorter than the walk saw
    hasher.update(buffer_.get(), static_cast<std::size_t>(filled));
    return true;
}

bool ContentReader::hash_rest(const wchar_t* path, std::uint64_t offset, const FileStamp& seen, Blake3Hasher& hasher,
                              const std::atomic<bool>* stop) {
    const std::uint64_t size = seen.size;
    const UniqueHandle file = native_->open(path, seen);
    if (!file) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > 0 && !SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN)) return false;
    std::uint64_t at = offset;
    while (at < size) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const std::int64_t got = read_some_(file_of(file.get()), buffer_.get(), kFullReadBytes);
        if (got <= 0) return false;  // an error, or it ended early: shorter than the walk saw
        at += static_cast<std::uint64_t>(got);
        total_bytes_read_ += static_cast<std::uint64_t>(got);
        if (at > size) return false;  // it grew since it was opened
        hasher.update(buffer_.get(), static_cast<std::size_t>(got));
    }
    return at == size;
}

}  // namespace dw::engine
