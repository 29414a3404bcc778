/*
 * Replaces the program's own executable with a downloaded release in one rename.
 * can_install_in_place checks that the file is regular, lies outside package-managed top folders
 * and sits in a folder the process may write. install then checks that the bytes begin like an ELF
 * program and writes them to a hidden file beside the executable. It flushes that file, copies the
 * old permission bits onto it and renames it over the old file, removing the hidden file on each
 * failure after it was created.
 */
#include "platform/linux/in_place_installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/random.hpp"

namespace dw {
namespace {

namespace fs = std::filesystem;

std::string system_error(int err) {
    return std::strerror(err);
}

// A descriptor closed on every path out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor back and stops the destructor from closing it, so a close done by hand
    // is never repeated.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Loops because write may take only part of the bytes; a call interrupted by a signal is retried,
// and any other error stops the loop with errno set.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool is_elf(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view(
                                                          "\x7f"
                                                          "ELF",
                                                          4);
}

}  // namespace

bool is_package_managed_path(const fs::path& executable) {
    // Normalising first means "/opt/../usr/bin/x" is judged by "usr"; a relative path has no "/"
    // as its first element and counts as not managed.
    fs::path p = executable.lexically_normal();
    auto it = p.begin();
    if (it == p.end() || *it != "/") return false;
    if (++it == p.end()) return false;
    const std::string top = it->string();
    return top == "usr" || top == "bin" || top == "sbin" || top == "lib" || top == "lib32" ||
           top == "lib64" || top == "libx32" || top == "app" || top == "snap";
}

bool InPlaceInstaller::can_install_in_place() const {
    if (executable_.empty() || is_package_managed_path(executable_)) return false;
    struct stat file {};
    if (::stat(executable_.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    fs::path folder = executable_.parent_path();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    // In a folder with the sticky bit only the file's owner may rename over it.
    if ((dir.st_mode & S_ISVTX) && file.st_uid != ::geteuid() && ::geteuid() != 0) return false;
    return true;
}

Expected<AfterInstall, std::string> InPlaceInstaller::install(const VerifiedRelease& release) {
    const std::string unchanged = " Dustwick was left as it was.";
    if (!can_install_in_place())
        return fail(
            "This copy of Dustwick cannot update itself here; get the new version from the "
            "download page.");
    if (!is_elf(release.bytes))
        return fail("The downloaded update is not a Linux program." + unchanged);

    struct stat current {};
    if (::stat(executable_.c_str(), &current) != 0)
        return fail("Could not read " + executable_.string() + ": " + system_error(errno) + "." +
                    unchanged);

    // When random_hex fails the name ends in "0"; O_EXCL then makes open fail on a leftover file
    // of that name instead of writing into it.
    auto suffix = random_hex(6);
    fs::path temp =
        executable_.parent_path() / ("." + executable_.filename().string() + ".update-" +
                                     (suffix ? *suffix : std::string("0")));
    // Not executable while it is written: only complete, flushed bytes ever get the mode bits.
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        return fail("Could not write the update beside " + executable_.string() + ": " +
                    system_error(errno) + "." + unchanged);
    // errno is read as the call's argument, before the close inside the lambda can change it.
    auto give_up = [&](const std::string& what, int err) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        return fail(what + ": " + system_error(err) + "." + unchanged);
    };
    if (!write_all(fd.get(), release.bytes)) return give_up("Could not write the update", errno);
    if (::fsync(fd.get()) != 0) return give_up("Could not write the update", errno);
    // Keeps only the old permission bits, without setuid and setgid: an old file at 04755 gives a
    // new file at 0755.
    if (::fchmod(fd.get(), current.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0)
        return give_up("Could not make the update executable", errno);
    // A close that reports an error means the written bytes cannot be relied on, so the update
    // stops here.
    if (::close(fd.release()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("Could not write the update: " + system_error(err) + "." + unchanged);
    }
    // The temporary file sits in the same folder and so on the same file system, which lets rename
    // replace the old name in one step.
    if (::rename(temp.c_str(), executable_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("Could not put the update in place: " + system_error(err) + "." + unchanged);
    }
    // The rename itself reaches the disk with the folder.
    if (int dir = ::open(executable_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    // Success asks for a restart, since the running process still executes the replaced file.
    return AfterInstall::Restart;
}

}  // namespace dw
