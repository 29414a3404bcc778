/*
 * Exposes the updater's check and install to the page: call validates the command and its
 * arguments, then runs check or download_and_install on a thread of threads_ and answers through a
 * ReplyOnce shared with that thread. stopping_ is passed to every fetch as its stop flag and also
 * makes call refuse new work, so stop() can set it and then wait for the threads. installing_ lets
 * only one install run at a time. DownloadReports turns the fetch observer's callbacks into
 * "update-download" events: Started, batched Progress, then Finished.
 */
#include "update/update_shell.hpp"

#include <chrono>
#include <mutex>

#include "update/updater.hpp"

namespace dw {
namespace {

constexpr auto kProgressPace = std::chrono::milliseconds(80);

// The download's reports as events. Pieces arrive a few kilobytes at a time; their lengths are
// added up and sent at most once per 80 ms, so the page sees the same total in far fewer events.
class DownloadReports {
  public:
    explicit DownloadReports(EventHub& events) : events_(events) {}

    FetchObserver observer() {
        FetchObserver o;
        // These lambdas capture this, so the observer must not be used after the DownloadReports
        // in download_and_install goes out of scope.
        o.started = [this](std::optional<std::uint64_t> length) {
            events_.emit_event(
                kUpdateDownloadEvent,
                Json{{"event", "Started"}, {"contentLength", length ? Json(*length) : Json()}});
            // Setting last_ one pace back lets the first piece flush at once instead of waiting 80
            // ms.
            last_ = std::chrono::steady_clock::now() - kProgressPace;
        };
        o.received = [this](std::size_t piece) {
            pending_ += piece;
            auto now = std::chrono::steady_clock::now();
            // Pieces that arrive inside the window stay in pending_; with 4 KB every 10 ms, each
            // Progress carries about 32 KB. finished() flushes whatever remains.
            if (now - last_ >= kProgressPace) {
                flush();
                last_ = now;
            }
        };
        return o;
    }
    void flush() {
        // Skipping an empty total keeps finished() from sending a zero-length Progress.
        if (pending_ == 0) return;
        events_.emit_event(kUpdateDownloadEvent,
                           Json{{"event", "Progress"}, {"chunkLength", pending_}});
        pending_ = 0;
    }
    void finished() {
        flush();
        events_.emit_event(kUpdateDownloadEvent, Json{{"event", "Finished"}});
    }

  private:
    EventHub& events_;
    std::uint64_t pending_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

UpdateShell::UpdateShell(UpdateConfig config, UpdateInstaller* installer, EventHub& events,
                         std::function<void()> end_program)
    : config_(std::move(config)),
      installer_(installer),
      events_(events),
      end_program_(std::move(end_program)) {}

UpdateShell::~UpdateShell() {
    // Stopping here means no thread can still use this object's members once it is gone.
    stop();
}

bool UpdateShell::handles(std::string_view command) {
    return command == kShellCheckUpdate || command == kShellDownloadAndInstall;
}

void UpdateShell::call(std::string_view command, const Json& args, ReplyFn reply) {
    if (stopping_.load()) {
        reply(fail(std::string("Dustwick is closing.")));
        return;
    }
    if (command == kShellCheckUpdate) {
        // The reply goes into a shared ReplyOnce so both the spawned thread and the failure
        // branch, when spawning fails and the lambda never runs, can reach it.
        auto once = std::make_shared<ReplyOnce>(std::move(reply));
        if (auto started = threads_.spawn([this, once] { once->send(check()); }); !started)
            once->send(fail(started.error()));
        return;
    }
    if (command == kShellDownloadAndInstall) {
        // Arguments that are not an object are reported the same way as a missing "version".
        const Json* version =
            args.is_object() && args.contains("version") ? &args["version"] : nullptr;
        if (!version) {
            reply(fail(missing_required_key(command, "version")));
            return;
        }
        if (!version->is_string()) {
            reply(fail(invalid_args(
                "version", command,
                "invalid type: " + std::string(version->type_name()) + ", expected a string")));
            return;
        }
        auto once = std::make_shared<ReplyOnce>(std::move(reply));
        // The version is copied into the lambda, since args belongs to the caller and may not
        // outlive this call.
        auto started = threads_.spawn([this, v = version->get<std::string>(), once] {
            CommandOutcome outcome = download_and_install(v);
            // A successful outcome holds true when the installer has taken over; the page only
            // receives null, and end_program_ runs after that reply was sent.
            bool exit_now = outcome && outcome->is_boolean() && outcome->get<bool>();
            once->send(outcome ? CommandOutcome(Json()) : std::move(outcome));
            if (exit_now && end_program_) end_program_();
        });
        if (!started) once->send(fail(started.error()));
        return;
    }
    reply(fail(command_not_found(command)));
}

CommandOutcome UpdateShell::check() {
    auto offer = check_for_update(config_, stopping_);
    if (!offer) return fail(std::move(offer).error());
    if (!*offer) return Json();
    return offer_to_json(**offer, config_.current_version);
}

// Succeeds with true when the program must end for the installer, false otherwise.
CommandOutcome UpdateShell::download_and_install(const std::string& version) {
    // exchange returns the previous value, so a second concurrent install sees true and fails
    // without touching the flag; the Done guard below clears it on every later return, failures
    // included.
    if (installing_.exchange(true))
        return fail(std::string("An update is already being installed."));
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done{installing_};

    if (!installer_ || !installer_->can_install_in_place())
        return fail(
            std::string("This copy of Dustwick cannot update itself; get the new version from the "
                        "download page."));
    // The description is fetched again rather than trusting the page's earlier check, and the
    // install is refused if the offered version changed in between.
    auto offer = check_for_update(config_, stopping_);
    if (!offer) return fail(std::move(offer).error());
    if (!*offer) return fail(std::string("There is no update to install."));
    if ((*offer)->version != version)
        return fail("The offered update is now version " + (*offer)->version +
                    "; check for updates again.");

    DownloadReports reports(events_);
    auto bytes = download_release(config_, **offer, stopping_, reports.observer());
    if (!bytes) return fail(std::move(bytes).error());
    // Finished is sent only after a successful download; on failure the reply carries the error
    // instead.
    reports.finished();

    auto installed = installer_->install(VerifiedRelease{*bytes, (*offer)->version});
    if (!installed) return fail(std::move(installed).error());
    return Json(*installed == AfterInstall::Exit);
}

void UpdateShell::stop() {
    // The flag is set first so running fetches see it and end, then join_all waits for their
    // threads.
    stopping_.store(true);
    threads_.join_all();
}

}  // namespace dw
