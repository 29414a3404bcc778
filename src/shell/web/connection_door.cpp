#include "shell/web/connection_door.hpp"

#include <algorithm>
#include <thread>

#include "shell/web/reply_headers.hpp"

namespace dw {
namespace {

constexpr std::size_t kReadSize = 4096;
// Reads per connection and round, and connections taken per listener and round: enough to keep
// up, few enough that one busy client cannot keep the others waiting.
constexpr int kReadsPerRound = 4;
constexpr int kAcceptsPerRound = 64;
constexpr int kDrainReadsPerRound = 16;

}  // namespace

ConnectionDoor::ConnectionDoor(std::vector<Socket> listeners, DoorLimits limits, Handoff handoff)
    : listeners_(std::move(listeners)), limits_(limits), handoff_(std::move(handoff)) {}

void ConnectionDoor::stop() {
    stopping_.store(true);
    waker_.wake();
}

void ConnectionDoor::give_back(Socket socket, std::string unread, std::size_t served, bool keep) {
    {
        std::lock_guard lock(returned_mutex_);
        if (stopping_.load()) return;  // the socket closes here
        returned_.push_back(Returned{std::move(socket), std::move(unread), served, keep});
    }
    waker_.wake();
}

void ConnectionDoor::run() {
    while (!stopping_.load()) {
        try {
            round();
        } catch (...) {
            // Out of memory, most likely: drop the connections that wait, keep serving.
            waiting_.clear();
            closing_.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::lock_guard lock(returned_mutex_);
    returned_.clear();
    waiting_.clear();
    closing_.clear();
    listeners_.clear();
}

void ConnectionDoor::round() {
    Clock::time_point now = Clock::now();
    take_returned(now);
    expire(now);

    // The waker, the listeners, the waiting connections, then the closing ones.
    std::vector<WaitEntry> entries;
    entries.reserve(1 + listeners_.size() + waiting_.size() + closing_.size());
    if (waker_.valid()) entries.push_back({waker_.handle()});
    for (const auto& l : listeners_) entries.push_back({l.get()});
    Clock::time_point next = now + std::chrono::seconds(1);
    for (const auto& w : waiting_) {
        entries.push_back({w.socket.get()});
        next = std::min(next, w.deadline);
    }
    for (const auto& c : closing_) {
        entries.push_back({c.socket.get()});
        next = std::min(next, c.deadline);
    }
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    // Without a waker, returned connections and stop requests are noticed this often.
    if (!waker_.valid()) timeout = std::min<long long>(timeout, 5);
    if (!wait_for(entries, static_cast<int>(std::max<long long>(timeout, 0)))) return;

    // Marked before anything changes the lists; what joins them in this round is not ready.
    std::size_t i = 0;
    if (waker_.valid() && entries[i++].ready) waker_.drain();
    std::vector<bool> listener_ready;
    for (std::size_t l = 0; l < listeners_.size(); ++l) listener_ready.push_back(entries[i++].ready);
    for (auto& w : waiting_) w.ready = entries[i++].ready;
    for (auto& c : closing_) c.ready = entries[i++].ready;

    // Heads first: a request that has arrived is handed on before newcomers can push it out.
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        auto here = w++;
        if (here->ready) read_from(here);
    }
    for (auto c = closing_.begin(); c != closing_.end();) {
        auto here = c++;
        if (!here->ready) continue;
        here->ready = false;
        // What a refused client still sends (a body it was told no to) is read and dropped, so
        // that the close does not reset the connection before the reply is read.
        char sink[kReadSize];
        for (int reads = 0; reads < kDrainReadsPerRound; ++reads) {
            const std::ptrdiff_t n = receive_some(here->socket, sink, sizeof sink);
            if (n < 0) {
                closing_.erase(here);
                break;
            }
            if (n == 0) break;
        }
    }
    now = Clock::now();
    for (std::size_t l = 0; l < listeners_.size(); ++l)
        if (listener_ready[l]) accept_from(listeners_[l], now);
}

void ConnectionDoor::take_returned(Clock::time_point now) {
    std::vector<Returned> returned;
    {
        std::lock_guard lock(returned_mutex_);
        returned.swap(returned_);
    }
    for (auto& r : returned) {
        if (!r.keep) {
            close_gently(std::move(r.socket));
            continue;
        }
        admit(Waiting{std::move(r.socket), std::move(r.unread), HeadScanner(limits_.head), now + limits_.head_time,
                      r.served});
        // A pipelined request may be there whole already.
        settle(std::prev(waiting_.end()));
    }
}

void ConnectionDoor::admit(Waiting w) {
    if (waiting_.size() >= limits_.waiting) waiting_.pop_front();
    waiting_.push_back(std::move(w));
}

bool ConnectionDoor::settle(std::list<Waiting>::iterator w) {
    const HeadVerdict verdict = w->scanner.scan(w->bytes);
    if (verdict.kind == HeadVerdict::Kind::Incomplete) return false;
    if (verdict.kind == HeadVerdict::Kind::Complete) {
        handoff_(Arrival{std::move(w->socket), std::move(w->bytes), w->served});
    } else {
        close_gently(std::move(w->socket), early_reply(verdict.status));
    }
    waiting_.erase(w);
    return true;
}

void ConnectionDoor::read_from(std::list<Waiting>::iterator w) {
    char buffer[kReadSize];
    for (int reads = 0; reads < kReadsPerRound; ++reads) {
        const std::ptrdiff_t n = receive_some(w->socket, buffer, sizeof buffer);
        if (n < 0) {
            waiting_.erase(w);  // the client went away before its request was whole
            return;
        }
        if (n == 0) return;
        w->bytes.append(buffer, static_cast<std::size_t>(n));
        if (settle(w)) return;
    }
}

void ConnectionDoor::accept_from(const Socket& listener, Clock::time_point now) {
    for (int accepted = 0; accepted < kAcceptsPerRound; ++accepted) {
        Socket s = accept_one(listener);
        if (!s.valid()) {
            // Ready, yet nothing to take: out of descriptors, most likely. The listener stays
            // ready, so a pause keeps this thread from spinning until some are free again.
            if (accepted == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        admit(Waiting{std::move(s), std::string(), HeadScanner(limits_.head), now + limits_.head_time, 0});
    }
}

void ConnectionDoor::close_gently(Socket socket, std::string_view reply) {
    // A short reply fits the socket's buffer whole; if it does not, the client is not reading.
    if (!reply.empty()) send_some(socket, reply.data(), reply.size());
    socket.shutdown_sending();
    if (closing_.size() >= limits_.closing) closing_.pop_front();
    closing_.push_back(Closing{std::move(socket), Clock::now() + limits_.closing_time});
}

void ConnectionDoor::expire(Clock::time_point now) {
    for (auto w = waiting_.begin(); w != waiting_.end();) {
        auto here = w++;
        if (here->deadline > now) continue;
        // A client that began a request is told why it ends; an idle one is just closed.
        if (!here->bytes.empty()) close_gently(std::move(here->socket), early_reply(408));
        waiting_.erase(here);
    }
    for (auto c = closing_.begin(); c != closing_.end();) {
        auto here = c++;
        if (here->deadline <= now) closing_.erase(here);
    }
}

}  // namespace dw
