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

#include "shell/assets/page_assets.hpp"
#include "shell/web/folder_listing.hpp"
#include "shell/web/request_guard.hpp"

namespace dw {
namespace {

constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
constexpr std::size_t kMaxQueuedEvents = 4096;
// Every open stream holds one of the server's threads; the rest stay free for calls.
constexpr std::size_t kMaxEventStreams = 16;
constexpr std::size_t kConnectionThreads = 32;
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

std::optional<std::string_view> origin_of(const httplib::Request& req) {
    if (!req.has_header("Origin")) return std::nullopt;
    auto it = req.headers.find("Origin");
    return std::string_view(it->second);
}

void send_error(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    send_uncompressed(res, dump_json(Json{{"error", text}}), "application/json");
}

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
    std::string take_output() { return std::move(out_); }

private:
    std::string_view in_;
    std::string out_;
};

// The library's server, with its per-request handling open to answer_connection.
class Server final : public httplib::Server {
public:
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
        // As on a kept-alive connection: request after request until the bytes run out.
        for (int served = 0; served < 64 && !stream.exhausted(); ++served) {
            bool closed = false;
            if (!process_request(stream, false, closed, nullptr) || closed) break;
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
        res.set_header("X-Content-Type-Options", "nosniff");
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
    // Every open event stream holds a connection thread, so keep plenty of them.
    s.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    s.set_payload_max_length(kMaxBody);
    s.set_keep_alive_timeout(5);
    s.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
        // One Host only: with two, which one counts would depend on who reads the request.
        if (req.get_header_value_count("Host") != 1 || !host_allowed(req.get_header_value("Host"), impl->port)) {
            res.status = 403;
            return httplib::Server::HandlerResponse::Handled;
        }
        static const std::string prefix = "/ipc/";
        // Refused before the library reads a body: a request that may not call anything never
        // gets the server to hold up to 16 MiB of it.
        if (req.method == "POST" && (req.path.rfind(prefix, 0) == 0 || req.path == kFolderListingPath) &&
            !impl->admitted(req, req.get_header_value("X-Dustwick-Token"))) {
            res.status = 403;
            // The unread body must not be taken for the next request.
            res.set_header("Connection", "close");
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

Expected<int, std::string> LoopbackServer::bind(int port) {
    int bound = port == 0 ? impl_->server.bind_to_any_port("127.0.0.1")
                          : (impl_->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return fail("could not listen on 127.0.0.1:" + std::to_string(port));
    impl_->port = bound;
    return bound;
}

void LoopbackServer::serve() { impl_->server.listen_after_bind(); }

void LoopbackServer::stop() {
    {
        std::lock_guard lock(impl_->streams_mutex);
        impl_->stopping = true;
        for (auto& s : impl_->streams) s->close();
    }
    impl_->server.stop();
}

bool LoopbackServer::listening() const { return impl_->server.is_running(); }

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::answer_connection(std::string_view bytes, int port) {
    if (impl_->port == 0) impl_->port = port;
    impl_->socketless = true;
    return impl_->server.answer(bytes);
}

}  // namespace dw
