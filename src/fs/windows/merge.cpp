// The Windows side of the merge: hard links by CreateHardLinkW under a temporary name in the
// copy's folder and MoveFileExW over the copy, and block cloning by FSCTL_DUPLICATE_EXTENTS_TO_FILE
// after a byte compare (ReFS and Dev Drive). Both files are opened relative to folders reached
// one by one without following links or junctions (RemovalFolders::open_parent); the names the
// link and the rename need are taken from those open folders, not from the paths given.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "fs/merge.hpp"
#include "fs/removal_folders.hpp"
#include "fs/windows/handle_ops.hpp"
#include "fs/windows/native_path.hpp"
#include "fs/windows/system_error.hpp"

namespace dw::fs {
namespace {

using windows_impl::HandleAttributes;
using windows_impl::UniqueHandle;

// Each compare step reads up to 1 MiB from each file, so one compare holds two buffers of that
// size.
constexpr std::size_t kCompareBuffer = 1 << 20;
// One cloning request at most (the system caps a request below 4 GiB).
constexpr std::uint64_t kCloneRange = 1ull << 30;

#ifndef FSCTL_DUPLICATE_EXTENTS_TO_FILE
#define FSCTL_DUPLICATE_EXTENTS_TO_FILE CTL_CODE(FILE_DEVICE_FILE_SYSTEM, 209, METHOD_BUFFERED, FILE_WRITE_ACCESS)
#endif
#ifndef FILE_SUPPORTS_BLOCK_REFCOUNTING
#define FILE_SUPPORTS_BLOCK_REFCOUNTING 0x08000000
#endif
// The request's layout as the system reads it; not every SDK declares it.
struct DuplicateExtents {
    // The kept file's handle: the request is sent to the copy and shares this file's clusters.
    // Offsets and count are in bytes.
    HANDLE file;
    LARGE_INTEGER source_offset;
    LARGE_INTEGER target_offset;
    LARGE_INTEGER byte_count;
};

// A file opened under its parent folder. The folder handle is kept so that later opens of name,
// and final_path, work from the same folder.
struct OpenedFile {
    UniqueHandle folder;
    std::wstring name;
    UniqueHandle file;
    HandleAttributes attributes;
};

// Fails when a folder on the way cannot be opened, when the last name is a link, or when it is not
// a regular file. The open is read-only and marked sequential for the byte compare.
Expected<OpenedFile, std::string> open_regular(const std::filesystem::path& path) {
    OpenedFile f;
    if (!RemovalFolders::open_parent(path, f.folder, f.name)) return fail(windows_impl::last_error_text());
    DWORD error = 0;
    f.file = windows_impl::open_child(f.folder.get(), f.name, GENERIC_READ | SYNCHRONIZE,
                                      windows_impl::OpenShape::NonFolder, error, windows_impl::ReadPattern::Sequential);
    if (!f.file)
        return fail(error == windows_impl::kErrorStoppedOnLink ? std::string("is a link")
                                                               : windows_impl::system_text(error));
    if (!windows_impl::read_handle_attributes(f.file.get(), f.attributes, error))
        return fail(windows_impl::system_text(error));
    if (f.attributes.entry.kind != EntryKind::File) return fail(std::string("not a regular file"));
    return f;
}

// The full path of what an open handle names, as the system finds it now.
std::wstring final_path(HANDLE handle) {
    // Starts at MAX_PATH characters. When the buffer is too small, the call returns the size
    // needed including the terminator, so the next pass fits. A return of 0 gives an empty string.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

struct VolumeFacts {
    DWORD flags = 0;
    bool ntfs = false;
};

// On failure, flags stay 0 and ntfs stays false.
VolumeFacts volume_facts(HANDLE handle) {
    VolumeFacts v;
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &v.flags, name, MAX_PATH + 1)) return {};
    // The file system's name is kept so that NTFS counts as supporting hard links even without the
    // flag.
    v.ntfs = std::wstring(name) == L"NTFS";
    return v;
}

// Replacing a copy needs its own write access (and no read-only attribute) and its folder's
// leave to add a name.
bool writable(const OpenedFile& f) {
    // Writability is tested by opening the copy for writing and deletion; the handle closes at
    // once, and any failure counts as not writable.
    if (f.attributes.attributes & FILE_ATTRIBUTE_READONLY) return false;
    DWORD error = 0;
    const UniqueHandle write = windows_impl::open_child(f.folder.get(), f.name, FILE_WRITE_DATA | DELETE | SYNCHRONIZE,
                                                        windows_impl::OpenShape::NonFolder, error);
    return static_cast<bool>(write);
}

MergeFacts facts_of(const OpenedFile& kept, const OpenedFile& copy) {
    MergeFacts f;
    f.same_device = kept.attributes.entry.id.device == copy.attributes.entry.id.device;
    // A file index of 0 counts as unknown, so two files that both report 0 are never taken as the
    // same file.
    f.same_file = f.same_device && kept.attributes.entry.id.index != 0 &&
                  kept.attributes.entry.id.index == copy.attributes.entry.id.index;
    const VolumeFacts volume = volume_facts(copy.file.get());
    f.read_only = (volume.flags & FILE_READ_ONLY_VOLUME) != 0;
    f.copy_writable = writable(copy);
    // Cloning is offered only when both files are on one volume and the volume shares blocks.
    f.cloning = f.same_device && (volume.flags & FILE_SUPPORTS_BLOCK_REFCOUNTING) != 0;
    // NTFS has always kept hard links; the flag that says so came later, and not every
    // implementation of the call sets it.
    f.links = (volume.flags & FILE_SUPPORTS_HARD_LINKS) != 0 || volume.ntfs;
    return f;
}

MergeOutcome failed(std::string text) {
    return {MergeStatus::Failed, 0, std::move(text)};
}
// Used whenever size, bytes or identity no longer match what was opened or compared.
MergeOutcome changed() {
    return {MergeStatus::Changed, 0, "changed since the search"};
}

// Reads at an explicit offset through OVERLAPPED, so the handle's own file position does not
// matter. Reaching end of file counts as success, with got left short.
bool read_at(HANDLE file, std::uint64_t offset, char* buffer, DWORD want, DWORD& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    got = 0;
    return ReadFile(file, buffer, want, &got, &at) != 0 || GetLastError() == ERROR_HANDLE_EOF;
}

// 0: equal; 1: different; 2: stopped; 3: a read failed (GetLastError tells).
int compare_bytes(HANDLE a, HANDLE b, std::uint64_t size, const std::atomic<bool>& stop) {
    std::vector<char> left(kCompareBuffer), right(kCompareBuffer);
    for (std::uint64_t offset = 0; offset < size;) {
        if (stop.load()) return 2;
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(kCompareBuffer, size - offset));
        DWORD got_a = 0, got_b = 0;
        if (!read_at(a, offset, left.data(), want, got_a) || !read_at(b, offset, right.data(), want, got_b)) return 3;
        // A short read means a file shrank after its size was taken, and it is reported as
        // different.
        if (got_a != want || got_b != want) return 1;
        if (std::memcmp(left.data(), right.data(), want) != 0) return 1;
        offset += want;
    }
    return 0;
}

// Same id, size and last write time stand for an unchanged file between two reads.
bool same_state(const HandleAttributes& a, const HandleAttributes& b) {
    return a.entry.id == b.entry.id && a.entry.size == b.entry.size && a.entry.last_write == b.entry.last_write;
}

// Compares the bytes, checks that neither file changed, then links the kept file under a temporary
// name in the copy's folder and renames that link over the copy.
MergeOutcome hard_link(const OpenedFile& kept, OpenedFile& copy, const std::atomic<bool>& stop) {
    HandleAttributes kept_before;
    DWORD error = 0;
    if (!windows_impl::read_handle_attributes(kept.file.get(), kept_before, error))
        return failed(windows_impl::system_text(error));
    // The kept file is read again because it may have changed since MergeSource::open; a new size
    // counts as changed.
    if (kept_before.entry.size != copy.attributes.entry.size) return changed();
    const int compared = compare_bytes(kept.file.get(), copy.file.get(), kept_before.entry.size, stop);
    if (compared == 2) return failed("stopped before the end (the copy is unchanged)");
    if (compared == 3) return failed(windows_impl::last_error_text());
    if (compared == 1) return changed();
    HandleAttributes now;
    // Both files are checked again after the compare, so a write during it is caught as changed.
    if (!windows_impl::read_handle_attributes(kept.file.get(), now, error) || !same_state(now, kept_before))
        return changed();
    if (!windows_impl::read_handle_attributes(copy.file.get(), now, error) || !same_state(now, copy.attributes))
        return changed();

    // The link and the rename need paths. They are taken from the open handles as the system finds
    // them now, not from the paths given.
    const std::wstring kept_path = final_path(kept.file.get());
    const std::wstring folder_path = final_path(copy.folder.get());
    if (kept_path.empty() || folder_path.empty()) return failed(windows_impl::last_error_text());
    const std::wstring target = folder_path + L"\\" + copy.name;
    std::wstring temporary;
    bool linked = false;
    static std::atomic<unsigned> counter{0};
    // Up to eight temporary names are tried, kept apart by the process id and a counter shared
    // across calls. Only ERROR_ALREADY_EXISTS leads to another try; any other error ends the loop.
    for (int attempt = 0; attempt < 8 && !linked; ++attempt) {
        temporary = folder_path + L"\\.dustwick-merge-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(counter++) + L".tmp";
        linked = CreateHardLinkW(temporary.c_str(), kept_path.c_str(), nullptr) != 0;
        if (!linked && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (!linked) return failed(windows_impl::last_error_text());
    // The copy's own handle goes first: the rename replaces the file it names.
    copy.file.reset();
    // If the rename fails, the temporary link is deleted so that no extra name for the kept file
    // remains.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD move_error = GetLastError();
        DeleteFileW(temporary.c_str());
        return failed(windows_impl::system_text(move_error));
    }
    // On success, the file's size is reported as the merged byte count.
    return {MergeStatus::Merged, kept_before.entry.size, {}};
}

// Block cloning after a byte compare: the system shares the kept file's clusters with the copy.
MergeOutcome clone_blocks(const OpenedFile& kept, const OpenedFile& copy, const std::atomic<bool>& stop) {
    // The size was taken when the kept file was opened; merge has already checked that the copy
    // has the same size.
    const std::uint64_t size = kept.attributes.entry.size;
    const int compared = compare_bytes(kept.file.get(), copy.file.get(), size, stop);
    if (compared == 2) return failed("stopped before the end (the copy is unchanged)");
    if (compared == 3) return failed(windows_impl::last_error_text());
    if (compared == 1) return changed();
    DWORD error = 0;
    // The copy is opened again with write access, which the cloning request needs on its target.
    const UniqueHandle target =
        windows_impl::open_child(copy.folder.get(), copy.name, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE,
                                 windows_impl::OpenShape::NonFolder, error);
    if (!target) return failed(windows_impl::system_text(error));
    HandleAttributes at_name;
    // The reopened name must still be the compared file, with the same id, size and time, or
    // nothing is cloned.
    if (!windows_impl::read_handle_attributes(target.get(), at_name, error) || !same_state(at_name, copy.attributes))
        return changed();
    std::uint64_t shared = 0;
    // shared counts the bytes already cloned and is reported even when a later range fails or a
    // stop comes.
    for (std::uint64_t offset = 0; offset < size;) {
        if (stop.load()) return {MergeStatus::Failed, shared, "stopped before the end (the bytes are unchanged)"};
        // A file of 2684354560 bytes is cloned as 1 GiB, 1 GiB, then 536870912 bytes. A last range
        // of 100000 bytes would request 131072 after rounding to a multiple of 65536.
        const std::uint64_t count = std::min(kCloneRange, size - offset);
        DuplicateExtents request{};
        request.file = kept.file.get();
        request.source_offset.QuadPart = static_cast<LONGLONG>(offset);
        request.target_offset.QuadPart = static_cast<LONGLONG>(offset);
        // The last range is rounded up to whole clusters; both files end at the same offset.
        request.byte_count.QuadPart = static_cast<LONGLONG>((count + 65535) & ~std::uint64_t{65535});
        DWORD returned = 0;
        if (!DeviceIoControl(target.get(), FSCTL_DUPLICATE_EXTENTS_TO_FILE, &request, sizeof request, nullptr, 0,
                             &returned, nullptr))
            return {MergeStatus::Failed, shared, windows_impl::last_error_text()};
        shared += count;
        offset += count;
    }
    return {MergeStatus::Merged, shared, {}};
}

}  // namespace

// Holds the kept file open for the life of the MergeSource, so every merge compares against that
// same open file.
struct MergeSource::Native {
    OpenedFile kept;
};

MergeSource::MergeSource(std::unique_ptr<Native> native) : native_(std::move(native)) {}
MergeSource::MergeSource(MergeSource&&) noexcept = default;
MergeSource& MergeSource::operator=(MergeSource&&) noexcept = default;
MergeSource::~MergeSource() = default;

// Any failure from open_regular is passed through unchanged as the error text.
Expected<MergeSource, std::string> MergeSource::open(const std::filesystem::path& kept) {
    auto opened = open_regular(kept);
    if (!opened) return fail(std::move(opened).error());
    auto native = std::make_unique<Native>();
    native->kept = std::move(*opened);
    return MergeSource(std::move(native));
}

std::uint64_t MergeSource::size() const {
    return native_->kept.attributes.entry.size;
}

// Opens the copy, checks that the volume facts allow method and that the sizes match, then
// dispatches: SharedBlocks clones, and every other method hard-links.
MergeOutcome MergeSource::merge(const std::filesystem::path& copy_path, MergeMethod method,
                                const std::atomic<bool>& stop) const {
    auto copy = open_regular(copy_path);
    if (!copy) return failed(std::move(copy).error());
    const OpenedFile& kept = native_->kept;
    const MergeSupport support = methods_for(facts_of(kept, *copy));
    if (!support.allows(method)) {
        // When methods_for gives no reason, a generic message is used instead.
        return failed(support.reason.empty() ? std::string("this method is not available here") : support.reason);
    }
    if (copy->attributes.entry.size != kept.attributes.entry.size) return changed();
    return method == MergeMethod::SharedBlocks ? clone_blocks(kept, *copy, stop) : hard_link(kept, *copy, stop);
}

// Opens both files only long enough to read their facts; nothing is changed.
Expected<MergeFacts, std::string> read_merge_facts(const std::filesystem::path& kept,
                                                   const std::filesystem::path& copy) {
    auto k = open_regular(kept);
    if (!k) return fail(std::move(k).error());
    auto c = open_regular(copy);
    if (!c) return fail(std::move(c).error());
    return facts_of(*k, *c);
}

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
    ULARGE_INTEGER available{};
    // Queries the folder that holds path; the returned count is the bytes available to the calling
    // user.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

// The system counts released clusters at once: nothing to commit first.
void settle(const std::filesystem::path&) {}

}  // namespace dw::fs
