#include "fs/path_query.hpp"

#include <vector>

#include "fs/windows/handle_ops.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {

namespace {

dw::Expected<EntryAttributes, std::string> attributes_at(const std::filesystem::path& path,
                                                         windows_impl::LinkMode links) {
    auto attributes = windows_impl::attributes_of_path(path, links);
    if (!attributes) return dw::fail(windows_impl::system_text(attributes.error()));
    return attributes->entry;
}

}  // namespace

dw::Expected<EntryAttributes, std::string> read_attributes(const std::filesystem::path& path) {
    return attributes_at(path, windows_impl::LinkMode::Itself);
}

bool is_link(const std::filesystem::path& path) {
    auto attributes = read_attributes(path);
    return attributes && attributes->kind == EntryKind::Link;
}

bool is_existing_directory(const std::filesystem::path& path) {
    auto attributes = attributes_at(path, windows_impl::LinkMode::Follow);
    return attributes && attributes->kind == EntryKind::Directory;
}

dw::Expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
    DWORD error = 0;
    windows_impl::UniqueHandle handle =
        windows_impl::open_path(path, windows_impl::kAttributeAccess, windows_impl::LinkMode::Follow, error);
    if (!handle) return dw::fail(windows_impl::system_text(error));
    // The extended-length form with the drive letter ("\\?\C:\…", or "\\?\UNC\…" on a share).
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return dw::fail(windows_impl::last_error_text());
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

// Each path is resolved in full: the handle-based resolution is cheap enough here that reusing
// the parent is not worth a second code path.
dw::Expected<std::filesystem::path, std::string> CanonicalPaths::resolve(const std::filesystem::path& path) {
    return canonical_path(path);
}

// Windows has no numeric owner; every entry reports 0, and so does the process.
std::uint32_t current_user_id() { return 0; }

}  // namespace dw::fs
