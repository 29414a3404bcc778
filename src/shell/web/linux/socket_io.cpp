/*
 * These are the POSIX socket primitives the web shell uses. Every socket is non-blocking and
 * close-on-exec, and listeners bind only to loopback. Reads and writes return the byte count, 0
 * for "nothing now" and -1 for a connection that is gone. A pipe serves as the waker, letting
 * another thread interrupt a poll.
 */
#include "shell/web/socket_io.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/web/socket_poll.hpp"

namespace dw {

void Socket::shutdown_sending() {
    // This sends end-of-stream but keeps the receiving side open, so a closing connection can
    // still be drained.
    if (valid()) ::shutdown(handle_, SHUT_WR);
}

void Socket::close() {
    // Releasing the handle first leaves the Socket invalid, so the handle is closed only once.
    if (valid()) ::close(release());
}

Expected<Socket, ListenError> listen_loopback(LoopbackFamily family, int port) {
    const bool v6 = family == LoopbackFamily::V6;
    Socket s(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    auto failed = [](int error) {
        // Maps errno to a kind: an address in use becomes InUse, and a family or address the
        // system lacks becomes Unavailable.
        const auto kind = error == EADDRINUSE                            ? ListenError::Kind::InUse
                          : error == EADDRNOTAVAIL || error == EAFNOSUPPORT ? ListenError::Kind::Unavailable
                                                                            : ListenError::Kind::Other;
        return fail(ListenError{kind, std::strerror(error)});
    };
    if (!s.valid()) return failed(errno);
    // SO_REUSEADDR lets a restarted server take its port back from connections still closing;
    // on Linux it never lets a second socket listen on the same address and port (that would
    // take SO_REUSEPORT, which is left off so no other program can receive our connections).
    const int yes = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int bound = -1;
    if (v6) {
        ::setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_port = htons(static_cast<std::uint16_t>(port));
        addr.sin6_addr = in6addr_loopback;
        bound = ::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } else {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    // If bind fails, listen is never called, so errno still holds bind's error.
    if (bound != 0 || ::listen(s.get(), SOMAXCONN) != 0) return failed(errno);
    return s;
}

// Returns 0 when the address cannot be read or has another family.
int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
    return 0;
}

Socket accept_one(const Socket& listener) {
    // accept4 sets the flags as part of the accept, so the accepted socket is never briefly
    // blocking or inheritable.
    Socket s(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (s.valid()) {
        // Replies are written in a few pieces; each should leave at once, not wait on the last one's
        // acknowledgement.
        const int yes = 1;
        ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    return s;
}

std::ptrdiff_t receive_some(const Socket& socket, char* buffer, std::size_t size) {
    const ssize_t n = ::recv(socket.get(), buffer, size, 0);
    // A recv of 0 means the peer closed its side, which is reported as -1, the same as an error.
    // Would-block and interrupted calls become 0.
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;
}

std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(socket.get(), data, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

bool wait_for(std::vector<WaitEntry>& entries, int timeout_ms) {
    return poll_sockets<pollfd>(
        entries, timeout_ms, POLLIN, POLLOUT,
        [](pollfd* records, std::size_t count, int timeout) { return ::poll(records, count, timeout); });
}

Waker::Waker() {
    int fds[2];
    // If pipe2 fails, both ends stay invalid. The door then checks for stop and returned
    // connections every 5 ms instead of being woken.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    receiver_ = Socket(fds[0]);
    sender_ = Socket(fds[1]);
}

void Waker::wake() {
    const char byte = 1;
    // The pipe is non-blocking, so a full pipe makes this write fail without waiting. A full pipe
    // already holds a pending wake, so nothing is lost.
    if (sender_.valid()) (void)!::write(sender_.get(), &byte, 1);
}

void Waker::drain() {
    char buffer[64];
    // Reads until the pipe is empty (read fails with EAGAIN), so poll does not keep reporting the
    // waker as ready.
    while (receiver_.valid() && ::read(receiver_.get(), buffer, sizeof buffer) > 0) {
    }
}

}  // namespace dw
