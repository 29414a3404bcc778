// The back end inside dustwick-cli: the same Application the shells bring up, called in process.
//
//   interrupted      set by Ctrl+C (catch_interrupt); every wait below watches it
//   CliSession       starts the back end, calls one command and waits for its reply (a Ctrl+C
//                    meanwhile stops the call's work through cancel_scan, and the reply is still
//                    awaited, so what was done is reported), stops the back end at the end
//   ProgressLine     draws the running commands' progress events on stderr while it is a
//                    terminal: a bar where the total is known, the running count and the current
//                    folder, one line redrawn in place
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/application.hpp"
#include "bridge/task_pool.hpp"
#include "shell/cli/cli_system.hpp"

namespace dw::cli {

extern std::atomic<bool> interrupted;

class ProgressLine {
  public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    void show(std::string_view event, const Json& payload);
    // Removes the line before anything else is written.
    void clear();

  private:
    bool enabled_;
    std::mutex mutex_;
    bool drawn_ = false;
};

class CliSession {
  public:
    CliSession();
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Empty when the back end came up; else why not.
    const std::string& setup_error() const { return setup_error_; }

    CommandOutcome call(std::string_view name, Json args = Json::object());

    Application& app() { return *app_; }
    ProgressLine& progress() { return progress_; }

  private:
    std::unique_ptr<CliPlatform> platform_;
    JobQueueThread ui_thread_;
    JobQueueDispatcher ui_{ui_thread_};
    std::unique_ptr<Application> app_;
    ProgressLine progress_;
    EventHub::SinkId sink_ = 0;
    std::string setup_error_;
};

}  // namespace dw::cli
