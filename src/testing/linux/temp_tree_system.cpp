/*
 * Linux side of the test helpers. Temporary roots come from mkdtemp and timestamps are set with
 * utimensat. Child processes are made with fork and report back through a pipe. run_in_child
 * underlies both run_unprivileged, which drops to uid and gid 65534 when root, and
 * run_on_scratch_volume, which gives the child a mount namespace of its own with a tmpfs. Folders
 * are made 0755 so the unprivileged child can reach them.
 */
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "testing/temp_tree.hpp"
#include "testing/temp_tree_system.hpp"

namespace dw::testing {

namespace {
constexpr uid_t kNobody = 65534;
}

std::filesystem::path make_temp_root() {
    // mkdtemp replaces the six trailing X characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "dustwick-test-").string() + std::string(6, 'X');
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::system_category(), "mkdtemp");
    // Reachable by the unprivileged child of run_unprivileged.
    ::chmod(pattern.c_str(), 0755);
    return pattern;
}

void relax_permissions(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    // Symlinks are skipped because chmod follows them and would change their targets; only folders
    // are opened up.
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) ::chmod(entry.path().c_str(), 0755);
}

void set_last_write(const std::filesystem::path& path, std::int64_t nanos) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = nanos / 1'000'000'000;
    times[1].tv_nsec = nanos % 1'000'000'000;
    // Division truncates toward zero, so a negative time borrows a second: -1 ns first gives 0 s
    // and -1 ns, corrected to -1 s and 999999999 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1'000'000'000;
        times[1].tv_sec -= 1;
    }
    // UTIME_OMIT keeps the access time; AT_SYMLINK_NOFOLLOW stamps a link itself, not its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::system_error(errno, std::system_category(), "utimensat");
    }
}

bool running_as_root() { return ::geteuid() == 0; }

bool running_under_wine() { return false; }

void give_to_unprivileged(const std::filesystem::path& path) {
    if (!running_as_root()) return;
    ::lchown(path.c_str(), kNobody, kNobody);
    std::error_code ec;
    // Only a real folder is walked; the iterator does not follow folder links by default, and
    // lchown changes links themselves.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        ::lchown(it->path().c_str(), kNobody, kNobody);
    }
}

std::string run_in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string message;
        try {
            // Exceptions from body become text; the _exit below then ends the child without
            // running destructors or atexit handlers copied from the parent.
            message = body();
        } catch (const std::exception& e) {
            message = std::string("exception: ") + e.what();
        }
        if (!message.empty()) {
            [[maybe_unused]] auto written = ::write(pipe_fds[1], message.data(), message.size());
        }
        ::close(pipe_fds[1]);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    // The parent closed its write end first, so the read loop ends at end-of-file once the child
    // has closed its end or exited.
    std::string message;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal, such as an escaped exception that is not a std::exception, or one
    // exiting nonzero, reports this instead of any text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally";
    return message;
}

std::string run_unprivileged(const std::function<std::string()>& check) {
    if (!running_as_root()) return check();
    return run_in_child([&]() -> std::string {
        // setgroups and setgid must come before setuid, because after dropping to 65534 the
        // process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return "could not drop to uid 65534";
        return check();
    });
}

namespace {

bool write_text(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of this process's own: as root directly, otherwise inside a user namespace
// where this user is root.
bool enter_private_mounts() {
    if (running_as_root()) return ::unshare(CLONE_NEWNS) == 0;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // For an unprivileged writer the kernel requires setgroups to be denied before gid_map is
    // written; each map makes the caller's id 0 inside the namespace.
    return write_text("/proc/self/setgroups", "deny") &&
           write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

// Failures before check runs are prefixed with kNoScratchVolume, which separates a refusing
// machine from a failing check.
std::string run_on_scratch_volume(const std::filesystem::path& where, const std::function<std::string()>& check) {
    return run_in_child([&]() -> std::string {
        if (!enter_private_mounts()) return std::string(kNoScratchVolume) + "no private mount namespace";
        // Nothing mounted here may show outside the child.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("dustwick-test", where.c_str(), "tmpfs", 0, "size=64m") != 0)
            return std::string(kNoScratchVolume) + std::strerror(errno);
        return check();
    });
}

}  // namespace dw::testing
