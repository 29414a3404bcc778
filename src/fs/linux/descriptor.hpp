// File descriptors with one owner, and what every folder walk opens folders with.
//
//   UniqueFd           a move-only descriptor, closed exactly once, leaving errno as it was
//   kFolderOpenFlags   a folder, read-only, never through a link, not inherited by children
//   kFolderPathFlags   a folder only to start *at() calls from: needs no read permission
//   is_dot_or_dot_dot  the two names a listing yields that are not entries
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dw::fs::linux_impl {

inline constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// With O_NOFOLLOW a link is not opened as a folder: O_DIRECTORY refuses it (ENOTDIR). A folder
// the user may enter but not list (a 0711 home) opens this way.
inline constexpr int kFolderPathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd` over; a negative value (a failed open) holds nothing.
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Gives the descriptor up without closing it (to fdopendir, say).
    int release() { return std::exchange(fd_, -1); }

    // Closes what is held and holds `fd` instead. Callers read errno after a failed open that
    // replaces a descriptor, so closing keeps errno as it was.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

inline bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace dw::fs::linux_impl
