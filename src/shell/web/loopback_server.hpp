// The page and the command bridge served on 127.0.0.1, for machines without a desktop and for
// testing the page in a real browser.
//
//   POST /ipc/<command>      call (token header), reply {"ok": value} or {"error": text};
//                            commands named "shell:…" go to the shell's own handler
//   POST /shell/list-folders {"path"} (token header): sub-folder names for the page's chooser
//   GET  /events?token=...   Server-Sent Events stream of every back-end event
//   GET  /, /assets/...      the page, no token needed
//
// Calls, folder listings and streams are refused (403) without the token, with a Host other than this server's,
// or with an Origin other than the page's own; bodies over 16 MiB (413), arguments nested too
// deeply (400) and more than 16 open event streams (503) are refused before any work. A request
// head is read whole before any thread takes it (connection_door.hpp): a long request line (414),
// long or many headers (431) or a head that takes too long (408) ends the connection. Every reply
// carries the headers of reply_headers.hpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.hpp"
#include "common/result.hpp"

namespace dw {

// The shell's own commands ("shell:…"): `reply` is called exactly once, from any thread.
using ShellHandler = std::function<void(const std::string& command, const Json& args, ReplyFn reply)>;

class LoopbackServer {
public:
    // Without a shell handler every "shell:…" command is unknown.
    LoopbackServer(Application& app, std::string token, ShellHandler shell = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds 127.0.0.1 and, where the machine has it, [::1] on `port` (0: any port free on both)
    // and returns the port bound. No other program can listen on either while the server lives.
    Expected<int, std::string> bind(int port);
    // Serves until stop(); call from a thread of its own.
    void serve();
    // Ends open event streams and stops serving; a stop before serve() makes serve() return at
    // once, so none is lost.
    void stop();

    int port() const;

    // Handles the bytes of one connection without a socket, as if they came from 127.0.0.1, and
    // returns what the server writes back. Host and Origin are checked against `port` when
    // nothing is bound (fuzzing and tests). An event stream sends its start and ends there.
    std::string answer_connection(std::string_view bytes, int port);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dw
