// Windows SDK: ws2_32 (Winsock 2, WSAPoll).
#include "shell/web/socket_io.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <mutex>

#include "shell/web/socket_poll.hpp"

namespace dw {
namespace {

// Winsock version of the web shell's socket layer: loopback listening sockets, accepting,
// non-blocking send and receive, polling through WSAPoll, and a Waker that cuts a poll short.
// Sockets from listen_loopback, accept_one and the Waker all go through prepare, so they are
// non-blocking and not inherited by child programs. Winsock is started once per process, from
// whichever of listen_loopback or the Waker runs first. receive_some and send_some share one
// result rule: a positive count, 0 for "try again later", -1 for an ended or failed connection.
void start_winsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

SOCKET native(SocketHandle h) { return static_cast<SOCKET>(h); }

// Not inherited by programs the back end starts, and never blocking.
bool prepare(SOCKET s) {
    // Both the inherit flag and FIONBIO must take; a false result makes callers give the socket
    // up.
    u_long on = 1;
    return SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0) &&
           ioctlsocket(s, FIONBIO, &on) == 0;
}

std::string error_text(int code) { return "Windows socket error " + std::to_string(code); }

}  // namespace

// Half-closes: the peer reads end of stream while this side can still receive.
void Socket::shutdown_sending() {
    if (valid()) ::shutdown(native(handle_), SD_SEND);
}

void Socket::close() {
    if (valid()) ::closesocket(native(release()));
}

Expected<Socket, ListenError> listen_loopback(LoopbackFamily family, int port) {
    start_winsock();
    const bool v6 = family == LoopbackFamily::V6;
    Socket s(static_cast<SocketHandle>(
        WSASocketW(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
    auto failed = [](int error) {
        // WSAEACCES counts as InUse along with WSAEADDRINUSE; WSAEADDRNOTAVAIL and WSAEAFNOSUPPORT
        // count as Unavailable; any other code is Other.
        const auto kind = error == WSAEADDRINUSE || error == WSAEACCES ? ListenError::Kind::InUse
                          : error == WSAEADDRNOTAVAIL || error == WSAEAFNOSUPPORT ? ListenError::Kind::Unavailable
                                                                                  : ListenError::Kind::Other;
        return fail(ListenError{kind, error_text(error)});
    };
    if (!s.valid()) return failed(WSAGetLastError());
    // No other socket may bind this address and port, whatever options it sets.
    BOOL yes = TRUE;
    setsockopt(native(s.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    if (!prepare(native(s.get()))) return failed(WSAGetLastError());
    int bound = SOCKET_ERROR;
    if (v6) {
        DWORD only = 1;
        // The IPv6 socket then takes only ::1, so an IPv4 listener can hold the same port on its
        // own socket.
        setsockopt(native(s.get()), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        // Port 0 lets the system choose a free port; bound_port reads it back.
        addr.sin6_port = htons(static_cast<u_short>(port));
        addr.sin6_addr = in6addr_loopback;
        bound = ::bind(native(s.get()), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } else {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(native(s.get()), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    if (bound != 0 || ::listen(native(s.get()), SOMAXCONN) != 0) return failed(WSAGetLastError());
    return s;
}

int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    // 0 stands for "unknown", both when getsockname fails and for a family other than IPv4 or
    // IPv6.
    if (getsockname(native(listener.get()), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
    return 0;
}

Socket accept_one(const Socket& listener) {
    Socket s(static_cast<SocketHandle>(::accept(native(listener.get()), nullptr, nullptr)));
    if (s.valid()) {
        if (!prepare(native(s.get()))) return Socket();
        BOOL yes = TRUE;
        // Turns off Nagle's algorithm, so small replies go out without waiting for more data.
        setsockopt(native(s.get()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    }
    return s;
}

std::ptrdiff_t receive_some(const Socket& socket, char* buffer, std::size_t size) {
    const int n = ::recv(native(socket.get()), buffer, static_cast<int>(size), 0);
    // A zero from recv means the peer closed, so it falls through to -1; only WSAEWOULDBLOCK
    // becomes 0.
    if (n > 0) return n;
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;
}

std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size) {
    const int n = ::send(native(socket.get()), data, static_cast<int>(size), 0);
    if (n >= 0) return n;
    if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return -1;
}

bool wait_for(std::vector<WaitEntry>& entries, int timeout_ms) {
    // POLLRDNORM and POLLWRNORM stand for the read and write readiness the entries ask for.
    return poll_sockets<WSAPOLLFD>(entries, timeout_ms, POLLRDNORM, POLLWRNORM,
                                   [](WSAPOLLFD* records, std::size_t count, int timeout) {
                                       return WSAPoll(records, static_cast<ULONG>(count), timeout);
                                   });
}

// A UDP socket on 127.0.0.1 that sends to itself: WSAPoll takes sockets only, no pipes.
Waker::Waker() {
    start_winsock();
    Socket s(static_cast<SocketHandle>(
        WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
    if (!s.valid() || !prepare(native(s.get()))) return;
    // The port stays 0 so the system picks one; getsockname learns it and connect aims the socket
    // at itself.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (::bind(native(s.get()), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(native(s.get()), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::connect(native(s.get()), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return;
    // On any earlier failure receiver_ stays invalid, and wake and drain then do nothing.
    receiver_ = std::move(s);
}

void Waker::wake() {
    const char byte = 1;
    // One datagram makes the socket readable, so a WSAPoll waiting on it returns.
    if (receiver_.valid()) ::send(native(receiver_.get()), &byte, 1, 0);
}

void Waker::drain() {
    char buffer[64];
    // Reads until recv finds nothing, as the socket never blocks, so the next poll does not return
    // at once on old wakes.
    while (receiver_.valid() && ::recv(native(receiver_.get()), buffer, sizeof buffer, 0) > 0) {
    }
}

}  // namespace dw
