// The Linux side of the merge: the kernel's dedupe request (FIDEDUPERANGE) for shared blocks,
// linkat + renameat for hard links, both relative to folders opened without following links.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fs/linux/descriptor.hpp"
#include "fs/merge.hpp"
#include "fs/removal_folders.hpp"

namespace dw::fs {
namespace {

using linux_impl::UniqueFd;

// One request may not ask for more: Btrfs caps a dedupe range at 16 MiB and shortens longer ones.
constexpr std::uint64_t kDedupeRange = 16ull << 20;
constexpr std::size_t kCompareBuffer = 1 << 20;
// File systems without a second name for a file (FAT and exFAT).
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

std::string system_text(int error) {
    return std::strerror(error);
}

// A regular file reached by its folder, that folder held open for the *at() calls that follow.
struct OpenedFile {
    UniqueFd folder;
    std::string name;
    UniqueFd file;
    struct stat st {};
};

Expected<OpenedFile, std::string> open_regular(const std::filesystem::path& path) {
    OpenedFile f;
    if (!RemovalFolders::open_parent(path, f.folder, f.name)) return fail(system_text(errno));
    // O_NONBLOCK: a fifo swapped in at the name is opened without waiting for a writer, then
    // refused below. O_NOATIME spares the kept file's access time where the owner may ask it.
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(f.folder.get(), f.name.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(f.folder.get(), f.name.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP) return fail(std::string("is a link"));
        return fail(system_text(errno));
    }
    f.file.reset(fd);
    if (::fstat(fd, &f.st) != 0) return fail(system_text(errno));
    if (!S_ISREG(f.st.st_mode)) return fail(std::string("not a regular file"));
    return f;
}

struct Dedupe {
    int status = 0;  // FILE_DEDUPE_RANGE_SAME, _DIFFERS or a negated errno
    std::uint64_t bytes = 0;
};

Dedupe dedupe_range(int source, std::uint64_t offset, std::uint64_t length, int dest) {
    // The request ends in a flexible array: one range header and one destination, laid out as
    // the kernel reads them.
    alignas(file_dedupe_range) unsigned char storage[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)] = {};
    auto* range = reinterpret_cast<file_dedupe_range*>(storage);
    range->src_offset = offset;
    range->src_length = length;
    range->dest_count = 1;
    file_dedupe_range_info& info = range->info[0];
    info.dest_fd = dest;
    info.dest_offset = offset;
    if (::ioctl(source, FIDEDUPERANGE, range) != 0) return {-errno, 0};
    return {info.status, info.bytes_deduped};
}

// Whether the file system shares blocks on request. Asking to share a file's first block with
// itself changes nothing: a file system that cannot answers "not supported" before it looks at
// the range, one that can refuses the overlapping range (or shares a block with itself).
bool has_cloning(const OpenedFile& kept) {
    const auto size = static_cast<std::uint64_t>(kept.st.st_size);
    if (size == 0) return false;
    const Dedupe d = dedupe_range(kept.file.get(), 0, std::min<std::uint64_t>(size, 4096), kept.file.get());
    return d.status == FILE_DEDUPE_RANGE_SAME || d.status == -EINVAL;
}

bool has_links(int fd) {
    struct statfs s;
    if (::fstatfs(fd, &s) != 0) return false;
    return s.f_type != kMsdosMagic && s.f_type != kExfatMagic;
}

bool is_read_only(int fd) {
    struct statvfs s;
    return ::fstatvfs(fd, &s) == 0 && (s.f_flag & ST_RDONLY) != 0;
}

// Replacing a copy needs both its own write permission and its folder's (for the new name).
bool writable(const OpenedFile& f) {
    return ::faccessat(f.folder.get(), f.name.c_str(), W_OK, AT_EACCESS) == 0 &&
           ::faccessat(f.folder.get(), ".", W_OK, AT_EACCESS) == 0;
}

MergeFacts facts_of(const OpenedFile& kept, const OpenedFile& copy) {
    MergeFacts f;
    f.same_device = kept.st.st_dev == copy.st.st_dev;
    f.same_file = f.same_device && kept.st.st_ino == copy.st.st_ino;
    f.read_only = is_read_only(copy.file.get());
    f.copy_writable = writable(copy);
    f.cloning = f.same_device && has_cloning(kept);
    f.links = has_links(copy.file.get());
    return f;
}

bool same_state(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

MergeOutcome failed(std::string text) {
    return {MergeStatus::Failed, 0, std::move(text)};
}
MergeOutcome changed() {
    return {MergeStatus::Changed, 0, "changed since the search"};
}

MergeOutcome share_blocks(const OpenedFile& kept, const OpenedFile& copy, const std::atomic<bool>& stop) {
    const auto size = static_cast<std::uint64_t>(kept.st.st_size);
    std::uint64_t shared = 0;
    std::uint64_t offset = 0;
    while (offset < size) {
        if (stop.load()) return {MergeStatus::Failed, shared, "stopped before the end (the bytes are unchanged)"};
        const std::uint64_t length = std::min(kDedupeRange, size - offset);
        // The kernel compares the two ranges page by page, reading each missing page on its own:
        // asked for in advance, both ranges arrive in large reads instead.
        for (int fd : {kept.file.get(), copy.file.get()})
            ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
        const Dedupe d = dedupe_range(kept.file.get(), offset, length, copy.file.get());
        if (d.status == FILE_DEDUPE_RANGE_DIFFERS) return {MergeStatus::Changed, shared, "changed since the search"};
        if (d.status < 0) return {MergeStatus::Failed, shared, system_text(-d.status)};
        if (d.bytes == 0) return {MergeStatus::Failed, shared, "the file system shared no blocks"};
        shared += d.bytes;
        offset += d.bytes;
    }
    return {MergeStatus::Merged, shared, {}};
}

// 0: equal; 1: different; -errno: a read failed; -ECANCELED: stopped.
int compare_bytes(int a, int b, std::uint64_t size, const std::atomic<bool>& stop) {
    std::vector<char> left(kCompareBuffer), right(kCompareBuffer);
    ::posix_fadvise(a, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(b, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::uint64_t offset = 0;
    while (offset < size) {
        if (stop.load()) return -ECANCELED;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBuffer, size - offset));
        for (auto [fd, buffer] : {std::pair{a, left.data()}, std::pair{b, right.data()}}) {
            std::size_t got = 0;
            while (got < want) {
                const ssize_t n = ::pread(fd, buffer + got, want - got, static_cast<off_t>(offset + got));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return -errno;
                if (n == 0) return 1;  // shorter than it was: not the same bytes
                got += static_cast<std::size_t>(n);
            }
        }
        if (std::memcmp(left.data(), right.data(), want) != 0) return 1;
        offset += want;
    }
    return 0;
}

std::string temporary_name() {
    static std::atomic<unsigned> counter{0};
    return ".dustwick-merge-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// A new name for the very file `kept` holds open, in `folder`: through /proc so no path is
// resolved again, else by the descriptor itself (which needs a privilege).
int link_open_file(int kept, int folder, const std::string& name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(kept);
    if (::linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -errno;
    return ::linkat(kept, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : -errno;
}

MergeOutcome hard_link(const OpenedFile& kept, const OpenedFile& copy, const std::atomic<bool>& stop) {
    // The kept file as compared: a link made by an earlier copy has changed its status since open.
    struct stat kept_before;
    if (::fstat(kept.file.get(), &kept_before) != 0) return failed(system_text(errno));
    if (kept_before.st_size != copy.st.st_size) return changed();
    const auto size = static_cast<std::uint64_t>(kept_before.st_size);
    const int compared = compare_bytes(kept.file.get(), copy.file.get(), size, stop);
    if (compared == -ECANCELED) return failed("stopped before the end (the copy is unchanged)");
    if (compared < 0) return failed(system_text(-compared));
    if (compared == 1) return changed();

    // Both must still be what was compared: a write since would make the link carry other bytes.
    struct stat kept_now, copy_now;
    if (::fstat(kept.file.get(), &kept_now) != 0 || !same_state(kept_now, kept_before)) return changed();
    if (::fstat(copy.file.get(), &copy_now) != 0 || !same_state(copy_now, copy.st)) return changed();

    std::string temporary;
    int linked = -EEXIST;
    for (int attempt = 0; attempt < 8 && linked == -EEXIST; ++attempt) {
        temporary = temporary_name();
        linked = link_open_file(kept.file.get(), copy.folder.get(), temporary);
    }
    if (linked != 0) return failed(system_text(-linked));
    auto drop_temporary = [&] { ::unlinkat(copy.folder.get(), temporary.c_str(), 0); };

    // The name being replaced must still be the compared copy (not a file put there since).
    struct stat at_name;
    if (::fstatat(copy.folder.get(), copy.name.c_str(), &at_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        at_name.st_dev != copy.st.st_dev || at_name.st_ino != copy.st.st_ino) {
        drop_temporary();
        return changed();
    }
    if (::renameat(copy.folder.get(), temporary.c_str(), copy.folder.get(), copy.name.c_str()) != 0) {
        const int error = errno;
        drop_temporary();
        return failed(system_text(error));
    }
    return {MergeStatus::Merged, size, {}};
}

}  // namespace

struct MergeSource::Native {
    OpenedFile kept;
};

MergeSource::MergeSource(std::unique_ptr<Native> native) : native_(std::move(native)) {}
MergeSource::MergeSource(MergeSource&&) noexcept = default;
MergeSource& MergeSource::operator=(MergeSource&&) noexcept = default;
MergeSource::~MergeSource() = default;

Expected<MergeSource, std::string> MergeSource::open(const std::filesystem::path& kept) {
    auto opened = open_regular(kept);
    if (!opened) return fail(std::move(opened).error());
    auto native = std::make_unique<Native>();
    native->kept = std::move(*opened);
    return MergeSource(std::move(native));
}

std::uint64_t MergeSource::size() const {
    return static_cast<std::uint64_t>(native_->kept.st.st_size);
}

MergeOutcome MergeSource::merge(const std::filesystem::path& copy_path, MergeMethod method,
                                const std::atomic<bool>& stop) const {
    auto copy = open_regular(copy_path);
    if (!copy) return failed(std::move(copy).error());
    const OpenedFile& kept = native_->kept;
    const MergeSupport support = methods_for(facts_of(kept, *copy));
    if (!support.allows(method)) {
        return failed(support.reason.empty() ? std::string("this method is not available here") : support.reason);
    }
    if (copy->st.st_size != kept.st.st_size) return changed();
    return method == MergeMethod::SharedBlocks ? share_blocks(kept, *copy, stop) : hard_link(kept, *copy, stop);
}

Expected<MergeFacts, std::string> read_merge_facts(const std::filesystem::path& kept,
                                                   const std::filesystem::path& copy) {
    auto k = open_regular(kept);
    if (!k) return fail(std::move(k).error());
    auto c = open_regular(copy);
    if (!c) return fail(std::move(c).error());
    return facts_of(*k, *c);
}

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
    struct statvfs s;
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

void settle(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd) fd.reset(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return;
    // Some file systems release an unlinked file's blocks in the background after the commit
    // (XFS frees inodes from a worker): wait until two readings a moment apart agree.
    std::uint64_t last = ~std::uint64_t{0};
    for (int round = 0; round < 40; ++round) {
        ::syncfs(fd.get());
        struct statvfs st;
        if (::fstatvfs(fd.get(), &st) != 0) return;
        const std::uint64_t now = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
        if (now == last) return;
        last = now;
        ::usleep(50'000);
    }
}

}  // namespace dw::fs
