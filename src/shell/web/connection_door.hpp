// Where connections wait until their next request head has fully arrived. One thread watches the
// listening sockets and every such connection, so a client that is idle, slow or sends too much
// holds no worker thread: only whole heads within the limits are handed on.
//
//   DoorLimits       how many connections may wait, how long a head may take, the head's limits
//   Arrival          a connection whose request head is complete, with the bytes read so far
//   ConnectionDoor   accepts, reads heads, refuses what is too large or too slow, hands whole
//                    heads on, and takes connections back after their reply
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "shell/web/request_head.hpp"
#include "shell/web/socket_io.hpp"

namespace dw {

struct DoorLimits {
    // Connections whose request has not fully arrived. When one more comes, the one that has
    // waited longest goes: a page's own request arrives whole at once and never waits long.
    std::size_t waiting = 128;
    // For a whole request head, from the connection's start or from its previous reply.
    std::chrono::milliseconds head_time{10'000};
    // Connections refused or done, kept a moment so the peer reads its reply before the close.
    std::size_t closing = 64;
    std::chrono::milliseconds closing_time{2'000};
    HeadLimits head;
};

struct Arrival {
    Socket socket;
    std::string bytes;       // the whole head, then whatever followed it
    std::size_t served = 0;  // requests this connection had answered before
};

class ConnectionDoor {
public:
    // `handoff` runs on the door's thread and must not wait.
    using Handoff = std::function<void(Arrival)>;

    ConnectionDoor(std::vector<Socket> listeners, DoorLimits limits, Handoff handoff);
    ConnectionDoor(const ConnectionDoor&) = delete;
    ConnectionDoor& operator=(const ConnectionDoor&) = delete;

    // Serves until stop(); call from a thread of its own. Closes every socket it holds on return.
    void run();
    // From any thread, also before run().
    void stop();

    // A connection after its reply, from any thread. Kept, it waits for its next request
    // (`unread`: bytes already read past the last one); otherwise it is closed gently.
    void give_back(Socket socket, std::string unread, std::size_t served, bool keep);

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Socket socket;
        std::string bytes;
        HeadScanner scanner;
        Clock::time_point deadline;
        std::size_t served = 0;
        bool ready = false;  // readable in this round
    };
    struct Closing {
        Socket socket;
        Clock::time_point deadline;
        bool ready = false;
    };
    struct Returned {
        Socket socket;
        std::string unread;
        std::size_t served;
        bool keep;
    };

    void round();
    void take_returned(Clock::time_point now);
    // Scans what `w` has; true when it left the waiting list (handed on or refused).
    bool settle(std::list<Waiting>::iterator w);
    void read_from(std::list<Waiting>::iterator w);
    void accept_from(const Socket& listener, Clock::time_point now);
    void admit(Waiting w);
    void close_gently(Socket socket, std::string_view reply = {});
    void expire(Clock::time_point now);

    std::vector<Socket> listeners_;
    DoorLimits limits_;
    Handoff handoff_;
    Waker waker_;
    std::atomic<bool> stopping_{false};
    std::mutex returned_mutex_;
    std::vector<Returned> returned_;
    std::list<Waiting> waiting_;
    std::list<Closing> closing_;
};

}  // namespace dw
