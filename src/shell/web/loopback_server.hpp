// The page and the command bridge served on 127.0.0.1, for machines without a desktop and for
// testing the page in a real browser.
//
//   POST /ipc/<command>      call (token header), reply {"ok": value} or {"error": text};
//                            commands named "shell:…" go to the shell's own handler
//   POST /shell/list-folders {"path"} (token header): sub-folder names for the page's chooser
//   GET  /events?token=...   Server-Sent Events stream of every back-end event
//   GET  /, /assets/...      the page, no token needed
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "lib/application.hpp"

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

    // Binds 127.0.0.1 on `port` (0: any free port) and returns the port bound.
    Expected<int, std::string> bind(int port);
    // Serves until stop(); call from a thread of its own.
    void serve();
    // Ends open event streams and stops serving.
    void stop();

    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dw
