#include "shell/web/loopback_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <optional>
#include <mutex>

#include "bridge/task_pool.hpp"
#include "shell/assets/page_assets.hpp"
#include "shell/web/connection_door.hpp"
#include "shell/web/folder_listing.hpp"
#include "shell/web/reply_headers.hpp"
#include "shell/web/request_guard.hpp"
#include "shell/web/request_head.hpp"
#include "shell/web/socket_io.hpp"

namespace dw {
namespace {

constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
constexpr std::size_t kMaxQueuedEvents = 4096;
// Every open stream holds one of the server's threads; the rest stay free for calls.
constexpr std::size_t kMaxEventStreams = 16;
constexpr std::size_t kConnectionThreads = 32;
// Whole requests waiting for a thread. Every thread busy and this many more means a flood.
constexpr std::size_t kMaxQueuedRequests = 256;
// A browser keeps a connection for many requests; a new one now and then costs nothing.
constexpr std::size_t kMaxRequestsPerConnection = 100;
// For the rest of a request once its head is in (a body), and for each write of a reply.
constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
// Tries for a port free on both loopback addresses when any port will do.
constexpr int kPortAttempts = 16;
// The page's arguments nest a few levels; a body of brackets must not reach the parser, which
// would build all of them.
constexpr std::size_t kMaxArgumentDepth = 64;
constexpr auto kKeepAlive = std::chrono::seconds(15);
constexpr const char* kFolderListingPath = "/shell/list-folders";

std::string dump_json(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Sends `body` exactly as it is. The HTTP library compresses plain bodies whenever the client
// accepts it, at its slowest Brotli setting: seconds for a large scan report, and the stored page
// is compressed already. A sized content provider is sent untouched. `owner` keeps what `body`
// points into alive until the response is sent (nothing for the stored page, which lives as long
// as the program).
void send_as_is(httplib::Response& res, std::string_view body, const std::string& mime,
                std::shared_ptr<const std::string> owner = nullptr) {
    res.set_content_provider(body.size(), mime,
                             [body, owner](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(body.data() + offset, length);
                             });
}

void send_uncompressed(httplib::Response& res, std::string body, const std::string& mime) {
    auto owner = std::make_shared<const std::string>(std::move(body));
    send_as_is(res, *owner, mime, owner);
}

bool has_body(const httplib::Request& req) {
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

// A body the library would read: any chunked one, or a declared length other than none.
bool carries_body(const httplib::Request& req) {
    return req.has_header("Transfer-Encoding") ||
           (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

// The connection ends after this reply, its request not read through. The library writes the
// header itself when the request asked for the end; a second one would repeat it.
void end_connection_after(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Connection") != "close") res.set_header("Connection", "close");
}

std::optional<std::string_view> origin_of(const httplib::Request& req) {
    if (!req.has_header("Origin")) return std::nullopt;
    auto it = req.headers.find("Origin");
    return std::string_view(it->second);
}

void send_error(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    send_uncompressed(res, dump_json(Json{{"error", text}}), "application/json");
}

// Whether the reply a stream carried leaves its connection unfit for another request: the server
// said so, or the request's framing was not read through (a refused or unread body, a head the
// library could not read).
class ReplyWatch {
public:
    void see(const char* data, std::size_t size) {
        if (head_done_) return;
        head_.append(data, std::min(size, kMaxHead - std::min(kMaxHead, head_.size())));
        head_done_ = head_.find("\r\n\r\n") != std::string::npos || head_.size() >= kMaxHead;
    }
    bool closes_connection() const {
        if (head_.size() < 13) return false;
        if (head_.find("\r\nConnection: close\r\n") != std::string::npos) return true;
        for (const char* status : {" 400 ", " 408 ", " 411 ", " 413 ", " 414 ", " 431 ", " 500 "})
            if (head_.compare(8, 5, status) == 0) return true;
        return false;
    }
    void reset() {
        head_.clear();
        head_done_ = false;
    }

private:
    static constexpr std::size_t kMaxHead = 8192;
    std::string head_;
    bool head_done_ = false;
};

// One connection's bytes in, what the server writes out: the server's request handling without
// a socket.
class ByteStream final : public httplib::Stream {
public:
    explicit ByteStream(std::string_view in) : in_(in) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, std::size_t size) override {
        const std::size_t n = std::min(size, in_.size());
        std::copy_n(in_.data(), n, ptr);
        in_.remove_prefix(n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, std::size_t size) override {
        watch.see(ptr, size);
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    bool exhausted() const { return in_.empty(); }
    std::string_view remaining() const { return in_; }
    std::string take_output() { return std::move(out_); }

    ReplyWatch watch;

private:
    std::string_view in_;
    std::string out_;
};

// One request on a connection: first the bytes the door read (the head and whatever followed),
// then the socket, each wait bounded. What is read past the request stays for the next one.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(const Socket& socket, std::string bytes) : socket_(socket), in_(std::move(bytes)) {}

    bool is_readable() const override { return pos_ < in_.size() || wait_for(socket_, false, kReadTimeoutMs); }
    bool is_writable() const override { return !write_failed_ && wait_for(socket_, true, kWriteTimeoutMs); }
    ssize_t read(char* ptr, std::size_t size) override {
        if (pos_ == in_.size()) {
            const ssize_t filled = fill();
            if (filled <= 0) return filled;
        }
        const std::size_t n = std::min(size, in_.size() - pos_);
        std::copy_n(in_.data() + pos_, n, ptr);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, std::size_t size) override {
        watch.see(ptr, size);
        std::size_t sent = 0;
        while (sent < size && !write_failed_) {
            const std::ptrdiff_t n = send_some(socket_, ptr + sent, size - sent);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 || !wait_for(socket_, true, kWriteTimeoutMs))
                write_failed_ = true;  // a client that stopped reading gets no more
        }
        return write_failed_ ? -1 : static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    // None: the library would otherwise select() on it, which fails for high descriptor numbers.
    socket_t socket() const override { return INVALID_SOCKET; }

    // Either way the connection is not fit for another request.
    bool failed() const { return read_failed_ || write_failed_; }
    std::string take_unread() { return in_.substr(pos_); }

    ReplyWatch watch;

private:
    // 0 at the end of the stream, -1 when nothing came in time or the connection failed.
    ssize_t fill() {
        in_.clear();
        pos_ = 0;
        char buffer[4096];
        for (;;) {
            if (!wait_for(socket_, false, kReadTimeoutMs)) {
                read_failed_ = true;
                return -1;
            }
            const std::ptrdiff_t n = receive_some(socket_, buffer, sizeof buffer);
            if (n < 0) {
                read_failed_ = true;
                return 0;
            }
            if (n > 0) {
                in_.assign(buffer, static_cast<std::size_t>(n));
                return n;
            }
        }
    }

    const Socket& socket_;
    std::string in_;
    std::size_t pos_ = 0;
    // A request that stops arriving may still be answered (408, 413): only the reply's own
    // failure ends the writing.
    bool read_failed_ = false;
    bool write_failed_ = false;
};

// The library's server, with its per-request handling open to the connections the door hands on
// and to answer_connection.
class Server final : public httplib::Server {
public:
    // Content providers (the event streams) write only while the server counts as open. It never
    // listens itself: the door does.
    void set_open(bool open) { svr_sock_ = open ? kStandInSocket : INVALID_SOCKET; }

    // One request whose head is in `stream` whole; false when the connection failed.
    bool serve_request(httplib::Stream& stream, bool last, bool& closed) {
        return process_request(stream, last, closed, nullptr);
    }

    std::string answer(std::string_view bytes) {
        // The library stops writing a reply's body once its listening socket is gone. With none
        // bound, a stand-in marks the server as open while these requests are answered; nothing
        // reads from or closes it, since the server never listened.
        const bool unbound = svr_sock_ == INVALID_SOCKET;
        if (unbound) svr_sock_ = kStandInSocket;
        std::string out = answer_requests(bytes);
        if (unbound) svr_sock_ = INVALID_SOCKET;
        return out;
    }

private:
    static constexpr socket_t kStandInSocket = -2;

    std::string answer_requests(std::string_view bytes) {
        ByteStream stream(bytes);
        // As on a kept-alive connection: request after request until the bytes run out, each
        // head held to the door's limits first.
        for (int served = 0; served < 64 && !stream.exhausted(); ++served) {
            const HeadVerdict head = HeadScanner().scan(stream.remaining());
            if (head.kind == HeadVerdict::Kind::Refused) {
                const std::string reply = early_reply(head.status);
                stream.write(reply.data(), reply.size());
                break;
            }
            bool closed = false;
            stream.watch.reset();
            if (!process_request(stream, false, closed, nullptr) || closed || stream.watch.closes_connection()) break;
        }
        return stream.take_output();
    }
};

// One open event stream: events queue here until the stream's connection thread writes them.
struct EventStream {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    bool closed = false;

    void push(std::string message) {
        {
            std::lock_guard lock(mutex);
            // A client that stopped reading must not make the back end hold events without end.
            if (closed || queue.size() >= kMaxQueuedEvents) return;
            queue.push_back(std::move(message));
        }
        wake.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        wake.notify_all();
    }
};

}  // namespace

struct LoopbackServer::Impl {
    Application& app;
    std::string token;
    ShellHandler shell;
    Server server;
    int port = 0;
    std::vector<Socket> listeners;  // bound, until serve() hands them to the door
    std::mutex lifetime_mutex;      // the door's start against stop()
    std::optional<ConnectionDoor> door;
    std::optional<TaskPool> workers;
    std::atomic<std::size_t> queued{0};
    std::atomic<bool> closing{false};
    EventHub::SinkId sink_id = 0;
    std::atomic<bool> socketless{false};  // answering answer_connection's bytes: streams end at once
    std::mutex streams_mutex;
    std::list<std::shared_ptr<EventStream>> streams;
    bool stopping = false;

    Impl(Application& a, std::string t, ShellHandler s) : app(a), token(std::move(t)), shell(std::move(s)) {}

    void broadcast(std::string_view name, const Json& payload) {
        std::string message = format_sse_event(name, dump_json(payload));
        std::lock_guard lock(streams_mutex);
        for (auto& s : streams) s->push(message);
    }

    // A page of another site may send requests here but must get nothing done or read.
    bool admitted(const httplib::Request& req, std::string_view given_token) const {
        return origin_allowed(origin_of(req), port) && tokens_equal(given_token, token);
    }

    // On the door's thread: a whole request head goes to a worker, unless a flood has them all.
    void dispatch(Arrival arrival) {
        if (queued.load() >= kMaxQueuedRequests) {
            const std::string reply = early_reply(503);
            send_some(arrival.socket, reply.data(), reply.size());
            door->give_back(std::move(arrival.socket), {}, arrival.served, false);
            return;
        }
        ++queued;
        auto owned = std::make_shared<Arrival>(std::move(arrival));
        workers->post([this, owned] {
            --queued;
            answer_arrival(std::move(*owned));
        });
    }

    void answer_arrival(Arrival arrival) {
        ConnectionStream stream(arrival.socket, std::move(arrival.bytes));
        const bool last = arrival.served + 1 >= kMaxRequestsPerConnection || closing.load();
        bool closed = false;
        bool answered = false;
        try {
            answered = server.serve_request(stream, last, closed);
        } catch (...) {
            // Nothing may leave a worker; the connection just ends.
        }
        const bool keep = answered && !closed && !last && !stream.failed() && !stream.watch.closes_connection();
        door->give_back(std::move(arrival.socket), stream.take_unread(), arrival.served + 1, keep);
    }

    void handle_call(const httplib::Request& req, httplib::Response& res, const std::string& command) {
        if (!admitted(req, req.get_header_value("X-Dustwick-Token"))) {
            res.status = 403;
            return;
        }
        Json args = Json::object();
        if (!req.body.empty()) {
            if (!json_nesting_within(req.body, kMaxArgumentDepth))
                return send_error(res, 400, "the arguments are nested too deeply");
            args = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
            if (args.is_discarded()) return send_error(res, 400, "the arguments are not valid JSON");
        }
        auto promise = std::make_shared<std::promise<CommandOutcome>>();
        auto future = promise->get_future();
        ReplyFn answer = [promise](CommandOutcome outcome) { promise->set_value(std::move(outcome)); };
        if (command.rfind("shell:", 0) == 0) {
            if (shell)
                shell(command, args, std::move(answer));
            else
                answer(fail(command_not_found(command)));
        } else {
            app.bridge().call(command, std::move(args), std::move(answer));
        }
        CommandOutcome outcome = future.get();
        Json reply = outcome ? Json{{"ok", std::move(*outcome)}} : Json{{"error", outcome.error()}};
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        send_uncompressed(res, dump_json(reply), "application/json");
    }

    // The page's own folder chooser: {"path": text} in, a listing of sub-folder names out.
    void handle_folder_listing(const httplib::Request& req, httplib::Response& res) {
        if (!admitted(req, req.get_header_value("X-Dustwick-Token"))) {
            res.status = 403;
            return;
        }
        const bool nested_too_deeply = !json_nesting_within(req.body, kMaxArgumentDepth);
        Json args = req.body.empty() || nested_too_deeply
                        ? Json::object()
                        : Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
        Json reply;
        if (nested_too_deeply) {
            reply = Json{{"error", "the arguments are nested too deeply"}};
        } else if (!args.is_object()) {
            reply = Json{{"error", "the arguments are not valid JSON"}};
        } else {
            const auto path = args.find("path");
            std::string text = path != args.end() && path->is_string() ? path->get<std::string>() : std::string();
            auto listing = list_folder(text);
            reply = listing ? Json{{"ok", std::move(*listing)}} : Json{{"error", listing.error()}};
        }
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        send_uncompressed(res, dump_json(reply), "application/json");
    }

    void handle_events(const httplib::Request& req, httplib::Response& res) {
        if (!admitted(req, req.get_param_value("token"))) {
            res.status = 403;
            return;
        }
        auto stream = std::make_shared<EventStream>();
        {
            std::lock_guard lock(streams_mutex);
            if (stopping || streams.size() >= kMaxEventStreams) {
                res.status = 503;
                return;
            }
            streams.push_back(stream);
        }
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream, first = true, socketless = socketless.load()](std::size_t, httplib::DataSink& sink) mutable {
                if (first) {
                    first = false;
                    // A comment line gets the headers and the stream's start to the client at once.
                    return sink.write(":\n\n", 3);
                }
                // Bytes answered without a socket have no reader to wait for.
                if (socketless) return false;
                std::deque<std::string> batch;
                {
                    std::unique_lock lock(stream->mutex);
                    stream->wake.wait_for(lock, kKeepAlive, [&] { return stream->closed || !stream->queue.empty(); });
                    if (stream->closed) return false;
                    batch.swap(stream->queue);
                }
                if (batch.empty()) return sink.write(":\n\n", 3);  // keeps idle connections checked
                for (const auto& m : batch)
                    if (!sink.write(m.data(), m.size())) return false;
                return true;
            },
            [this, stream](bool) {
                stream->close();
                std::lock_guard lock(streams_mutex);
                streams.remove(stream);
            });
    }

    void handle_asset(const httplib::Request& req, httplib::Response& res) {
        const PageAsset* asset = find_page_asset(req.path);
        if (!asset) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", asset->path == "/index.html" ? "no-store" : "max-age=3600");
        res.set_header("Vary", "Accept-Encoding");
        if (accepts_brotli(req.get_header_value("Accept-Encoding"))) {
            res.set_header("Content-Encoding", "br");
            send_as_is(res, asset->compressed(), std::string(asset->mime));
            return;
        }
        auto raw = decompress_asset(*asset);
        if (!raw) {
            res.status = 500;
            return;
        }
        send_uncompressed(res, std::move(*raw), std::string(asset->mime));
    }
};

LoopbackServer::LoopbackServer(Application& app, std::string token, ShellHandler shell)
    : impl_(std::make_unique<Impl>(app, std::move(token), std::move(shell))) {
    auto& s = impl_->server;
    Impl* impl = impl_.get();
    s.set_payload_max_length(kMaxBody);
    // Told to clients in the Keep-Alive header: an idle connection waits in the door this long.
    s.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(DoorLimits{}.head_time).count());
    s.set_keep_alive_max_count(kMaxRequestsPerConnection);
    httplib::Headers every_reply;
    for (auto& [name, value] : security_headers()) every_reply.emplace(std::move(name), std::move(value));
    s.set_default_headers(std::move(every_reply));
    s.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
        // One Host only: with two, which one counts would depend on who reads the request.
        if (req.get_header_value_count("Host") != 1 || !host_allowed(req.get_header_value("Host"), impl->port)) {
            res.status = 403;
            return httplib::Server::HandlerResponse::Handled;
        }
        static const std::string prefix = "/ipc/";
        const bool call = req.method == "POST" && (req.path.rfind(prefix, 0) == 0 || req.path == kFolderListingPath);
        // Refused before the library reads a body: a request that may not call anything never
        // gets the server to hold up to 16 MiB of it, nor a thread while it trickles in.
        if (call && !impl->admitted(req, req.get_header_value("X-Dustwick-Token"))) {
            res.status = 403;
            // The unread body must not be taken for the next request.
            end_connection_after(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refused at once, rather than after reading (or waiting for) what the client declared.
        if (call && req.has_header("Content-Length") &&
            req.get_header_value<std::uint64_t>("Content-Length") > kMaxBody) {
            res.status = 413;
            end_connection_after(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only calls take a body; the page's files and the event stream never read one.
        if (!call && carries_body(req)) {
            res.status = req.method == "POST" ? 404 : 400;
            end_connection_after(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A call sent without any body framing has an empty body. The library would otherwise
        // wait for the connection to close before routing it.
        if (req.method == "POST" && !has_body(req) && req.path.rfind(prefix, 0) == 0 &&
            req.path.find('/', prefix.size()) == std::string::npos && req.path.size() > prefix.size()) {
            impl->handle_call(req, res, req.path.substr(prefix.size()));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST" && !has_body(req) && req.path == kFolderListingPath) {
            impl->handle_folder_listing(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Post(R"(/ipc/([^/]+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle_call(req, res, req.matches[1].str());
    });
    s.Post(kFolderListingPath, [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle_folder_listing(req, res);
    });
    s.Get("/events", [impl](const httplib::Request& req, httplib::Response& res) { impl->handle_events(req, res); });
    s.Get(R"(/.*)", [impl](const httplib::Request& req, httplib::Response& res) { impl->handle_asset(req, res); });
    impl_->sink_id = app.events().attach(
        [impl](std::string_view name, const Json& payload) { impl->broadcast(name, payload); });
}

LoopbackServer::~LoopbackServer() {
    stop();
    impl_->app.events().detach(impl_->sink_id);
}

namespace {

// 127.0.0.1 and, where the machine has it, [::1] on one port: "localhost" may lead a browser to
// either, and a port left free on [::1] could be taken by another program to receive the page's
// address with its token.
Expected<std::vector<Socket>, std::string> listen_on_loopback(int port) {
    for (int attempt = 0; attempt < (port == 0 ? kPortAttempts : 1); ++attempt) {
        auto v4 = listen_loopback(LoopbackFamily::V4, port);
        if (!v4) return fail("could not listen on 127.0.0.1:" + std::to_string(port) + ": " + v4.error().text);
        const int bound = bound_port(*v4);
        std::vector<Socket> sockets;
        sockets.push_back(std::move(*v4));
        auto v6 = listen_loopback(LoopbackFamily::V6, bound);
        if (v6) {
            sockets.push_back(std::move(*v6));
            return sockets;
        }
        // No IPv6 loopback here: "localhost" can only mean 127.0.0.1, and no one can listen there.
        if (v6.error().kind == ListenError::Kind::Unavailable) return sockets;
        // Any port will do: try another that is free on both.
        if (port == 0 && v6.error().kind == ListenError::Kind::InUse) continue;
        std::string text = "could not listen on [::1]:" + std::to_string(bound) + ": " + v6.error().text;
        if (v6.error().kind == ListenError::Kind::InUse)
            text += " (another program listens there; a browser sent to localhost:" + std::to_string(bound) +
                    " could reach it instead)";
        return fail(std::move(text));
    }
    return fail(std::string("could not find a port free on both 127.0.0.1 and [::1]"));
}

}  // namespace

Expected<int, std::string> LoopbackServer::bind(int port) {
    auto sockets = listen_on_loopback(port);
    if (!sockets) return fail(sockets.error());
    const int bound = bound_port(sockets->front());
    if (bound <= 0) return fail("could not listen on 127.0.0.1:" + std::to_string(port));
    impl_->listeners = std::move(*sockets);
    impl_->port = bound;
    return bound;
}

void LoopbackServer::serve() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.lifetime_mutex);
        if (m.closing.load() || m.listeners.empty() || m.door) return;
        // Every open event stream holds a worker, so there are plenty of them.
        m.workers.emplace(kConnectionThreads);
        m.server.set_open(true);
        m.door.emplace(std::move(m.listeners), DoorLimits{}, [&m](Arrival a) { m.dispatch(std::move(a)); });
    }
    m.door->run();
    // What was handed on is still answered (each connection then closes); then the workers end.
    m.workers->stop();
}

void LoopbackServer::stop() {
    {
        std::lock_guard lock(impl_->streams_mutex);
        impl_->stopping = true;
        for (auto& s : impl_->streams) s->close();
    }
    std::lock_guard lock(impl_->lifetime_mutex);
    impl_->closing.store(true);
    impl_->server.set_open(false);
    if (impl_->door) impl_->door->stop();
}

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::answer_connection(std::string_view bytes, int port) {
    if (impl_->port == 0) impl_->port = port;
    impl_->socketless = true;
    return impl_->server.answer(bytes);
}

}  // namespace dw
