// The few socket calls the loopback server makes: the system calls one file per system
// (linux/, windows/), the waits written once (socket_io.cpp, socket_poll.hpp). Every socket here
// is non-blocking and is not passed on to programs the back end starts.
//
//   Socket            an owned socket, closed when it goes
//   listen_loopback   a listening socket on 127.0.0.1 or [::1] that no other program can share
//   accept_one        a connection waiting on a listening socket, if any
//   receive_some      bytes that have arrived, without waiting
//   send_some         as many bytes as the system takes now, without waiting
//   wait_for          which sockets are ready, or nothing before a timeout
//   Waker             a socket another thread makes readable, to interrupt wait_for
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace dw {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

class Socket {
public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : handle_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle get() const { return handle_; }
    bool valid() const { return handle_ != kNoSocket; }
    SocketHandle release() {
        SocketHandle h = handle_;
        handle_ = kNoSocket;
        return h;
    }
    // Sends nothing more: the peer reads the end of the stream after what was sent.
    void shutdown_sending();
    void close();

private:
    SocketHandle handle_ = kNoSocket;
};

enum class LoopbackFamily { V4, V6 };

struct ListenError {
    enum class Kind {
        InUse,        // another socket holds the address and port
        Unavailable,  // this machine has no such loopback address
        Other,
    };
    Kind kind;
    std::string text;
};

// 127.0.0.1 or [::1] (IPv6 only) on `port` (0: any free port). No option lets another socket
// bind the same address and port while this one lives.
Expected<Socket, ListenError> listen_loopback(LoopbackFamily family, int port);
// The port a listening socket is bound to, or 0.
int bound_port(const Socket& listener);

Socket accept_one(const Socket& listener);

// Bytes read (> 0); 0 when nothing has arrived yet; -1 when the peer ended the stream or the
// connection failed.
std::ptrdiff_t receive_some(const Socket& socket, char* buffer, std::size_t size);
// Bytes sent (>= 0; 0 when the system takes nothing now), or -1 when the connection failed.
std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size);

struct WaitEntry {
    SocketHandle socket = kNoSocket;
    bool want_write = false;  // else readable
    bool ready = false;       // ready, hung up or failed: the next call tells which
};
// Fills `ready`; returns whether any entry is. A negative timeout waits for ever.
bool wait_for(std::vector<WaitEntry>& entries, int timeout_ms);
bool wait_for(const Socket& socket, bool want_write, int timeout_ms);

class Waker {
public:
    Waker();
    // Whether the waker could be made; without one the door wakes on its own every few ms.
    bool valid() const { return receiver_.valid(); }
    SocketHandle handle() const { return receiver_.get(); }
    void wake();
    void drain();

private:
    Socket receiver_;
    Socket sender_;
};

}  // namespace dw
