/*
 * Runs the back end inside the command-line process for one command at a time. The constructor
 * builds the platform services and an Application on a job-queue dispatcher, registers the
 * commands, and attaches a sink that sends events to ProgressLine. It then runs setup on that
 * queue and waits for the result. call() passes a command to the bridge and polls for its reply.
 * When it first sees the interrupted flag, it sends cancel_scan once, but it still waits for the
 * reply, so whatever work finished is returned. The destructor takes all of this down in the
 * reverse order. ProgressLine draws one stderr line and redraws it in place.
 */
#include "shell/cli/cli_session.hpp"

#include <chrono>
#include <cstdio>
#include <future>

#include "shell/cli/text_format.hpp"

namespace dw::cli {

// Starts false. call() polls it to send a single cancel, and the run_* functions read it after a
// reply to choose status 130.
std::atomic<bool> interrupted{false};

namespace {

// Gives 0 when the key is missing, is not an integer, or is negative. The int64 check stops a
// value such as -5 from becoming a huge unsigned number.
std::uint64_t number(const Json& payload, const char* key) {
    auto it = payload.find(key);
    return it != payload.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0 ? it->get<std::uint64_t>()
                                                                                          : 0;
}

std::string text(const Json& payload, const char* key) {
    auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// filled = done*24/total, capped at 24. For example, done 37 and total 100 gives 888/100 = 8 '#'
// and 16 '.'. A total of 0 gives an empty bar instead of dividing by zero.
std::string bar(std::uint64_t done, std::uint64_t total) {
    constexpr std::uint64_t kWidth = 24;
    const std::uint64_t filled = total == 0 ? 0 : std::min(kWidth, done * kWidth / total);
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "]";
}

// Keeps the line within a usual terminal's width: the folder's end is what tells it apart.
std::string tail(const std::string& path, std::size_t room) {
    if (path.size() <= room) return path;
    std::size_t cut = path.size() - (room - 3);
    while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;
    // cut keeps the last room-3 bytes after "...". It then moves forward past UTF-8 continuation
    // bytes (10xxxxxx), so no character is split. For example, a 50-byte path with room 40 keeps
    // 37 bytes or fewer.
    return "..." + path.substr(cut);
}

// Any other event gives an empty string, and show() draws nothing for it. dup-progress shows a bar
// only while hashing, because only then is a total known.
std::string progress_text(std::string_view event, const Json& p) {
    if (event == "scan-progress") {
        const std::uint64_t percent = number(p, "percent");
        return bar(percent, 100) + " " + std::to_string(percent) + "%  " + tail(text(p, "currentPath"), 40);
    }
    if (event == "large-progress" || event == "space-progress")
        return count_of(number(p, "scannedFiles"), "file", "files") + "  " + tail(text(p, "currentPath"), 50);
    if (event == "dup-progress") {
        if (text(p, "phase") == "hashing") {
            const std::uint64_t done = number(p, "hashedFiles"), total = number(p, "totalToHash");
            return bar(done, total) + " comparing " + format_count(done) + " of " + format_count(total);
        }
        return count_of(number(p, "scannedFiles"), "file", "files") + " found";
    }
    if (event == "clean-progress") {
        const std::uint64_t done = number(p, "done"), total = number(p, "total");
        return bar(done, total) + " " + format_count(done) + " of " + format_count(total);
    }
    return {};
}

}  // namespace

void ProgressLine::show(std::string_view event, const Json& payload) {
    // Set from stderr_is_terminal() when the session is built, so nothing is drawn when stderr
    // goes to a file or pipe.
    if (!enabled_) return;
    const std::string line = progress_text(event, payload);
    if (line.empty()) return;
    std::lock_guard lock(mutex_);
    // \r goes back to column 0 and \033[K erases to the end of the line, so a shorter line leaves
    // nothing behind. There is no newline, so the next draw overwrites this one.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::clear() {
    std::lock_guard lock(mutex_);
    // Writes nothing if no line has been drawn, so output that never had progress is left
    // untouched.
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

CliSession::CliSession() : platform_(make_cli_platform()), progress_(stderr_is_terminal()) {
    // The Application takes the ui_ dispatcher and the platform's services. This is why platform_
    // and ui_ are declared before app_.
    app_ = std::make_unique<Application>(ui_, platform_->services());
    app_->register_commands();
    sink_ =
        app_->events().attach([this](std::string_view name, const Json& payload) { progress_.show(name, payload); });
    // Setup runs on the ui queue, and the constructor blocks until it answers. A failure is kept
    // in setup_error_, and every run_* function checks it before calling anything.
    std::promise<Expected<void, std::string>> setup;
    ui_.post([&] { setup.set_value(app_->run_setup()); });
    if (auto ok = setup.get_future().get(); !ok) setup_error_ = ok.error();
}

CliSession::~CliSession() {
    // Stop first, then detach the progress sink before shutdown, so no event reaches progress_.
    // The queue thread stops last.
    app_->request_stop();
    app_->events().detach(sink_);
    app_->shutdown();
    ui_thread_.stop();
}

CommandOutcome CliSession::call(std::string_view name, Json args) {
    // The promise is shared with the callback, so it stays alive however late the bridge answers.
    auto promise = std::make_shared<std::promise<CommandOutcome>>();
    auto future = promise->get_future();
    app_->bridge().call(name, std::move(args), [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
    bool stop_sent = false;
    // Polls every 20 ms, so a Ctrl+C is noticed promptly even though the signal handler only sets
    // a flag.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (interrupted.load() && !stop_sent) {
            // The call's own stop, as the page's Cancel sets it: the work ends at its next
            // checkpoint and still answers.
            app_->bridge().call("cancel_scan", Json::object(), [](CommandOutcome) {});
            stop_sent = true;
        }
    }
    // Erases the progress line before the caller prints the reply or an error.
    progress_.clear();
    return future.get();
}

}  // namespace dw::cli
