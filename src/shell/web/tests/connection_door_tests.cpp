#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/web/connection_door.hpp"
#include "shell/web/request_head.hpp"

namespace dw {
namespace {

using namespace std::chrono_literals;

TEST(RequestHead, CompleteIncompleteOrRefusedWithinTheLimits) {
    // Small limits: request line and header lines 16 bytes with "\r\n", 3 headers, 64 bytes in all.
    const HeadLimits limits{16, 16, 3, 64};
    using K = HeadVerdict::Kind;
    const struct {
        std::string bytes;
        K kind;
        int status_or_size;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", K::Complete, 18},
        {"GET / HTTP/1.1\r\nA: b\r\n\r\nbody", K::Complete, 24},  // what follows is not the head's
        {"GET / HTTP/1.1\r\nA: b\r\n", K::Incomplete, 0},
        {"", K::Incomplete, 0},
        {"\r\n\r\n", K::Complete, 4},  // a blank first line is the request line, for the library to refuse
        {"GET / HTTP/1.1\r\nA: b\n\nC: d\r\n\r\n", K::Complete, 30},  // a bare "\n" line ends nothing
        {"GET /a HTTP/1.1\r\n", K::Refused, 414},                     // 17 bytes
        {"GET /aaaaaaaaaaaaaaaaaaaaaa", K::Refused, 414},             // refused before its line ends
        {"GET /aaaaaaaaaa", K::Incomplete, 0},                        // 15 bytes: still room for "\n"
        {"GET / HTTP/1.1\r\nLong: 0123456789\r\n", K::Refused, 431},
        {"GET / HTTP/1.1\r\nLong: 0123456789", K::Refused, 431},
        {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", K::Complete, 36},
        {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n", K::Refused, 431},  // a fourth header
        {"GET / HTTP/1.1\r\nA: 1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", K::Refused, 431},
        // Every line within its limit, 66 bytes in all.
        {"GET / HTTP/1.1\r\nA: 12345678901\r\nB: 12345678901\r\nC: 12345678901\r\n\r\n", K::Refused, 431},
    };
    for (const auto& c : cases) {
        HeadVerdict whole = HeadScanner(limits).scan(c.bytes);
        // The same bytes arriving one at a time reach the same verdict.
        HeadScanner trickle(limits);
        HeadVerdict last;
        for (std::size_t n = 0; n <= c.bytes.size(); ++n) {
            last = trickle.scan(std::string_view(c.bytes).substr(0, n));
            if (last.kind != K::Incomplete) break;
        }
        for (const HeadVerdict& v : {whole, last}) {
            EXPECT_EQ(v.kind, c.kind) << c.bytes;
            if (c.kind == K::Complete) EXPECT_EQ(v.size, static_cast<std::size_t>(c.status_or_size)) << c.bytes;
            if (c.kind == K::Refused) EXPECT_EQ(v.status, c.status_or_size) << c.bytes;
        }
    }
}

int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

void send_text(int fd, const std::string& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything until the server closes (or 10 s pass).
std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// A door on a real listening socket, with short limits; whole heads are collected.
struct RunningDoor {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
    int port = 0;
    std::optional<ConnectionDoor> door;
    std::thread thread;

    explicit RunningDoor(DoorLimits limits) {
        auto listener = listen_loopback(LoopbackFamily::V4, 0);
        EXPECT_TRUE(listener.has_value());
        port = bound_port(*listener);
        std::vector<Socket> listeners;
        listeners.push_back(std::move(*listener));
        door.emplace(std::move(listeners), limits, [this](Arrival a) {
            std::lock_guard lock(mutex);
            arrivals.push_back(std::move(a));
            arrived.notify_all();
        });
        thread = std::thread([this] { door->run(); });
    }
    ~RunningDoor() {
        door->stop();
        thread.join();
    }
    bool wait_for_arrivals(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return arrivals.size() >= count; });
    }
    Arrival take(std::size_t i) {
        std::lock_guard lock(mutex);
        return std::move(arrivals.at(i));
    }
};

TEST(ConnectionDoor, HandsOnWholeHeadsAndTakesKeptConnectionsBack) {
    RunningDoor d(DoorLimits{});
    int fd = connect_to(d.port);
    // Two requests at once, the second's body cut short: only the first head is whole at first.
    send_text(fd, "GET /a HTTP/1.1\r\nHost: x\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 4\r\n\r\nbo");
    ASSERT_TRUE(d.wait_for_arrivals(1));
    Arrival first = d.take(0);
    EXPECT_EQ(first.bytes.rfind("GET /a HTTP/1.1\r\nHost: x\r\n\r\n", 0), 0u) << first.bytes;
    // Its reply done, the connection comes back with what was read past its request.
    const std::string rest = first.bytes.substr(std::string("GET /a HTTP/1.1\r\nHost: x\r\n\r\n").size());
    d.door->give_back(std::move(first.socket), rest, 1, true);
    ASSERT_TRUE(d.wait_for_arrivals(2));
    Arrival second = d.take(1);
    EXPECT_EQ(second.served, 1u);
    EXPECT_EQ(second.bytes.rfind("POST /b HTTP/1.1\r\n", 0), 0u) << second.bytes;

    // Given back to be closed: the client reads the end of the stream.
    d.door->give_back(std::move(second.socket), {}, 2, false);
    EXPECT_EQ(read_all(fd), "");
    ::close(fd);
}

TEST(ConnectionDoor, RefusesHeadsThatAreTooLargeOrTooSlow) {
    DoorLimits limits;
    limits.head_time = 300ms;
    RunningDoor d(limits);

    // Too long or too many: answered at once, while the client is still sending.
    const std::pair<std::string, std::string> refused[] = {
        {"GET /" + std::string(9000, 'a'), "HTTP/1.1 414 "},
        {"GET / HTTP/1.1\r\nCookie: " + std::string(9000, 'a'), "HTTP/1.1 431 "},
        {"GET / HTTP/1.1\r\n" + [] {
             std::string many;
             for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
             return many;
         }(),
         "HTTP/1.1 431 "},
    };
    for (const auto& [bytes, status] : refused) {
        int fd = connect_to(d.port);
        send_text(fd, bytes);
        const std::string reply = read_all(fd);
        EXPECT_EQ(reply.rfind(status, 0), 0u) << reply;
        EXPECT_NE(reply.find("Content-Security-Policy: "), std::string::npos) << reply;
        EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
        ::close(fd);
    }

    // A head that does not arrive whole in time ends the connection with 408; an idle one just ends.
    int slow = connect_to(d.port);
    int idle = connect_to(d.port);
    send_text(slow, "GET / HTTP/1.1\r\nHo");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_all(slow).rfind("HTTP/1.1 408 ", 0), 0u);
    EXPECT_EQ(read_all(idle), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ::close(slow);
    ::close(idle);
    std::lock_guard lock(d.mutex);
    EXPECT_TRUE(d.arrivals.empty());
}

TEST(ConnectionDoor, TheLongestWaitingGoesWhenTooManyWait) {
    DoorLimits limits;
    limits.waiting = 8;
    RunningDoor d(limits);
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(connect_to(d.port));
    // A request that arrives whole is still handed on, at once.
    int fd = connect_to(d.port);
    send_text(fd, "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(d.wait_for_arrivals(1));
    // The first idle ones were closed to make room: they read the end of the stream.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(read_all(idle[static_cast<std::size_t>(i)]), "") << i;
    for (int s : idle) ::close(s);
    ::close(fd);
}

}  // namespace
}  // namespace dw
