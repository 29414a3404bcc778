#include "platform/linux/freedesktop_trash.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

#include "fs/linux/descriptor.hpp"
#include "fs/linux/tree_removal.hpp"
#include "platform/linux/trash_info.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using fs::linux_impl::kFolderOpenFlags;
using fs::linux_impl::UniqueFd;

// Names tried in one trash before giving up: "x", "x.2", … "x.1000".
constexpr unsigned kMaxNameAttempts = 1000;

std::string system_text(int err) { return std::strerror(err); }

// A trash folder's two parts, opened without following links.
struct TrashFolder {
    UniqueFd files;
    UniqueFd info;
    dev_t device = 0;
    std::optional<stdfs::path> top;  // the volume's top folder; none for the home trash
};

// The folder `name` of `parent`, made (private to the user) when missing; never a link.
UniqueFd open_or_make_folder(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::openat(parent, name, kFolderOpenFlags));
}

bool owned_by_user(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

Expected<TrashFolder, std::string> open_parts(int trash, std::optional<stdfs::path> top) {
    TrashFolder t;
    t.files = open_or_make_folder(trash, "files");
    if (!t.files) return fail("its files folder cannot be used: " + system_text(errno));
    t.info = open_or_make_folder(trash, "info");
    if (!t.info) return fail("its info folder cannot be used: " + system_text(errno));
    struct stat st;
    if (::fstat(t.files.get(), &st) != 0) return fail(system_text(errno));
    t.device = st.st_dev;
    t.top = std::move(top);
    return t;
}

// The home trash. The folders above it are the user's own, where a link is the user's choice.
Expected<TrashFolder, std::string> open_home_trash(const stdfs::path& data_home) {
    std::error_code ec;
    stdfs::create_directories(data_home, ec);
    UniqueFd home(::open(data_home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!home) return fail("the home trash cannot be used: " + system_text(errno));
    UniqueFd trash = open_or_make_folder(home.get(), "Trash");
    if (!trash) return fail("the home trash cannot be used: " + system_text(errno));
    auto parts = open_parts(trash.get(), std::nullopt);
    if (!parts) return fail("the home trash cannot be used: " + parts.error());
    return parts;
}

// `path` (canonical) opened one component at a time from "/", never through a link.
UniqueFd open_folder_without_links(const stdfs::path& path) {
    if (path == path.root_path()) return UniqueFd(::open("/", kFolderOpenFlags));
    fs::linux_impl::ParentFolder parent;
    if (!fs::linux_impl::open_parent_folder(path, parent)) return UniqueFd();
    return UniqueFd(::openat(parent.fd.get(), parent.name.c_str(), kFolderOpenFlags));
}

// The top folder of the volume that holds `folder` (canonical): its highest ancestor on `device`.
stdfs::path volume_top(stdfs::path folder, dev_t device) {
    while (folder.has_relative_path()) {
        stdfs::path up = folder.parent_path();
        struct stat st;
        if (::lstat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = up;
    }
    return folder;
}

// The trash of the volume whose top folder is `top`: the administrator's shared ".Trash" when
// it is a sticky folder and no link, else the user's own ".Trash-$uid".
Expected<TrashFolder, std::string> open_volume_trash(const stdfs::path& top) {
    UniqueFd top_fd = open_folder_without_links(top);
    if (!top_fd) return fail("its volume (" + top.string() + ") cannot be opened: " + system_text(errno));
    const std::string uid = std::to_string(::geteuid());

    struct stat st;
    if (::fstatat(top_fd.get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX)) {
        UniqueFd shared(::openat(top_fd.get(), ".Trash", kFolderOpenFlags));
        UniqueFd mine = shared ? open_or_make_folder(shared.get(), uid.c_str()) : UniqueFd();
        if (mine && owned_by_user(mine.get())) {
            if (auto parts = open_parts(mine.get(), top)) return parts;
        }
    }
    const std::string own = ".Trash-" + uid;
    UniqueFd mine = open_or_make_folder(top_fd.get(), own.c_str());
    if (!mine) return fail("its volume has no trash this user may use (" + (top / own).string() + ": " +
                           system_text(errno) + ")");
    if (!owned_by_user(mine.get()))
        return fail("its volume has no trash this user may use (" + (top / own).string() + " belongs to another user)");
    return open_parts(mine.get(), top);
}

// Renames without replacing anything already in the trash. File systems without the no-replace
// flag get a check first: the trash folder is the user's own, so the gap is only a same-user race.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st;
    if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from_dir, from, to_dir, to);
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Expected<void, std::string> move_into(const TrashFolder& trash, const fs::linux_impl::ParentFolder& parent,
                                      const stdfs::path& original) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string info = trash_info_text(trash_path_field(original, trash.top), local);

    for (unsigned attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string name = trash_name_candidate(parent.name, attempt);
        const std::string info_name = name + ".trashinfo";
        // The info file comes first and claims the name: two movers never pick the same one.
        UniqueFd fd(::openat(trash.info.get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return fail("its trash information cannot be written: " + system_text(errno));
        }
        if (!write_all(fd.get(), info)) {
            const int err = errno;
            fd.reset();
            ::unlinkat(trash.info.get(), info_name.c_str(), 0);
            return fail("its trash information cannot be written: " + system_text(err));
        }
        fd.reset();
        if (rename_no_replace(parent.fd.get(), parent.name.c_str(), trash.files.get(), name.c_str()) == 0) return {};
        const int err = errno;
        ::unlinkat(trash.info.get(), info_name.c_str(), 0);
        if (err == EEXIST) continue;  // an item of that name without information: try the next name
        return fail(system_text(err));
    }
    return fail(std::string("the trash holds too many items of that name"));
}

}  // namespace

Expected<void, std::string> FreedesktopTrash::move_to_trash(const stdfs::path& path) {
    auto failed = [&](const std::string& why) { return fail("cannot move " + path.string() + " to the trash: " + why); };

    fs::linux_impl::ParentFolder parent;
    if (!fs::linux_impl::open_parent_folder(path, parent)) return failed(system_text(errno));
    struct stat entry;
    if (::fstatat(parent.fd.get(), parent.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(system_text(errno));
    struct stat folder;
    if (::fstat(parent.fd.get(), &folder) != 0) return failed(system_text(errno));

    auto data_home = folders_.find(KnownFolder::LocalAppData);
    if (!data_home) return failed("there is no home folder for the trash");
    auto home = open_home_trash(*data_home);
    if (!home) return failed(home.error());
    if (home->device == folder.st_dev) {
        if (auto moved = move_into(*home, parent, path); !moved) return failed(moved.error());
        return {};
    }
    auto volume = open_volume_trash(volume_top(path.parent_path(), folder.st_dev));
    if (!volume) return failed(volume.error() + ", and the home trash is on another device");
    // Moving into a trash on another device would mean copying; the item stays where it is.
    if (volume->device != folder.st_dev) return failed("its volume's trash is on another device");
    if (auto moved = move_into(*volume, parent, path); !moved) return failed(moved.error());
    return {};
}

}  // namespace dw
