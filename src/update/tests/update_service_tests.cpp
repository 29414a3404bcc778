// The updater end to end against a real server on 127.0.0.1: descriptions and installers signed
// by the minisign tool in the test's set-up, checked and installed through the shell commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "net/http_transfer.hpp"
#include "platform/fake/fake_update_installer.hpp"
#include "release_signer.hpp"
#include "testing/temp_tree.hpp"
#include "update/minisign.hpp"
#include "update/update_fetch.hpp"
#include "update/update_shell.hpp"
#include "update/updater.hpp"
#include "update_server.hpp"
#ifndef _WIN32
#include "net/curl/curl_library.hpp"
#endif

namespace dw {
namespace {

using dw::testing::ReleaseSigner;
using dw::testing::SignAs;
using namespace std::chrono_literals;

// The body every offer serves as the installer: 1 + 3 + 100000 + 3 = 100007 bytes, an exact size
// for the download reports to add up to; byte 50 falls inside the run of 'b' that the tampering
// case changes.
const std::string kInstaller = std::string(
                                   "\x7f"
                                   "ELF") +
                               std::string(100000, 'b') + "end";

// One fixture per test or per case, so each gets its own directory, server on a free port, release
// key, fake installer and event log.
struct Updates {
    dw::testing::TempTree dir;
    dw::testing::UpdateServer server;
    // The signer keeps its keys under `dir`, so `dir` must be declared, and therefore built,
    // before it.
    ReleaseSigner release{dir / "keys", "release"};
    EventHub events;
    FakeUpdateInstaller installer;
    UpdateConfig config;
    std::mutex mutex;
    std::vector<Json> reports;

    Updates() {
        // Points the check at the server's /files/ route, so whatever is put as "updater.json" is
        // the description the updater reads.
        config.endpoint = server.url("/files/updater.json");
        config.public_key = release.public_key_setting();
        config.current_version = "0.1.8";
        config.platform_key = "linux-x86_64";
        // Short enough that the stall test ends quickly; its expected message names this value as
        // "0.3 s".
        config.download_limits.stall_timeout = 300ms;
        // Events may be emitted from the updater's own threads, so the log is guarded by `mutex`;
        // only download events are kept, in arrival order.
        events.attach([this](std::string_view name, const Json& payload) {
            std::lock_guard lock(mutex);
            if (name == kUpdateDownloadEvent) reports.push_back(payload);
        });
    }

    // Serves a description offering `version` with the installer at `path`, signed as given.
    void offer(const std::string& version, const std::string& path = "/files/installer",
               const std::string& signature = "") {
        // The installer is put again on every offer, so a case that serves other bytes must put
        // them after calling offer.
        server.put("installer", kInstaller);
        // An empty `signature` means a genuine one: kInstaller signed by this fixture's key with a
        // trusted comment naming `version`, so the default offer passes verification; any given
        // text is served unchanged.
        Json entry{{"url", server.url(path)},
                   {"signature", signature.empty() ? release.sign(kInstaller, SignAs::Hashed, "version:" + version)
                                                   : signature}};
        // Only the linux-x86_64 entry is present, matching config.platform_key; `notes` and
        // `pub_date` come back in a check reply as "body" and "date".
        server.put("updater.json", Json{{"version", version},
                                        {"notes", "What is new."},
                                        {"pub_date", "2024-05-01T10:00:00Z"},
                                        {"platforms", {{"linux-x86_64", entry}}}}
                                       .dump());
    }

    // The shell answers through a callback that may run on another thread; the promise is shared
    // so a late reply after the 20 s wait still has somewhere to go, and a missing reply becomes a
    // failed outcome instead of a hung test.
    CommandOutcome call(UpdateShell& shell, std::string_view command, Json args = Json::object()) {
        auto promise = std::make_shared<std::promise<CommandOutcome>>();
        auto future = promise->get_future();
        shell.call(command, args,
                   [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
        if (future.wait_for(20s) != std::future_status::ready)
            return fail(std::string("test: no reply in time"));
        return future.get();
    }
    CommandOutcome check() {
        // A fresh shell per command with no exit callback; it is destroyed when the reply has been
        // taken.
        UpdateShell shell(config, &installer, events, {});
        return call(shell, kShellCheckUpdate);
    }
    CommandOutcome install(const std::string& version) {
        UpdateShell shell(config, &installer, events, {});
        return call(shell, kShellDownloadAndInstall, Json{{"version", version}});
    }
    // Returns a copy under the lock, so a test can poll while the download is still reporting.
    std::vector<Json> download_reports() {
        std::lock_guard lock(mutex);
        return reports;
    }
};

// Adds up `chunkLength` of every "Progress" report; equal to the body size only if no chunk was
// reported twice or left out.
std::uint64_t progress_total(const std::vector<Json>& reports) {
    std::uint64_t total = 0;
    for (const auto& r : reports)
        if (r["event"] == "Progress") total += r["chunkLength"].get<std::uint64_t>();
    return total;
}

// Comparison follows semantic versions: a pre-release is older than its release (0.1.8-rc.1 is not
// offered to 0.1.8, 0.2.0 is offered to 0.2.0-beta.2) and build metadata does not count, so
// 0.1.8+build.7 equals 0.1.8.
TEST(UpdateCheck, OffersOnlyAStrictlyNewerVersion) {
    struct Case {
        const char* offered;
        const char* running;
        bool offer;
    };
    for (auto c : {Case{"0.1.9", "0.1.8", true}, Case{"0.1.8", "0.1.8", false},
                   Case{"0.1.7", "0.1.8", false}, Case{"0.1.9-beta.1", "0.1.8", true},
                   Case{"0.1.8-rc.1", "0.1.8", false}, Case{"0.2.0", "0.2.0-beta.2", true},
                   Case{"0.1.8+build.7", "0.1.8", false}}) {
        Updates u;
        u.config.current_version = c.running;
        u.offer(c.offered);
        // A check succeeds in both cases; "no update" is a null reply, not an error.
        auto reply = u.check();
        ASSERT_TRUE(reply) << reply.error();
        if (c.offer)
            EXPECT_EQ(*reply, (Json{{"version", c.offered},
                                    {"currentVersion", c.running},
                                    {"date", "2024-05-01T10:00:00Z"},
                                    {"body", "What is new."}}))
                << c.offered;
        else
            EXPECT_TRUE(reply->is_null()) << c.offered << " against " << c.running;
    }
}

// Each put replaces the description on the same server, so the checks run in turn against one
// fixture and compare the exact sentences.
TEST(UpdateCheck, FailsWithAMessage) {
    Updates u;
    u.server.put(
        "updater.json",
        R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})");
    // The missing-platform sentence comes from platform_not_found and is the only lower-case one.
    EXPECT_EQ(u.check().error(),
              "the platform `linux-x86_64` was not found in the response `platforms` object");

    u.server.put("updater.json",
                 R"({"version":"0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})");
    // An entry with a `signature` but no `url` is refused before anything is downloaded.
    EXPECT_EQ(u.check().error(), "The update description's platform `linux-x86_64` has no `url`.");
    u.server.put("updater.json", R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u"}}})");
    EXPECT_EQ(u.check().error(),
              "The update description's platform `linux-x86_64` has no `signature`.");

    // A body that is not JSON at all gets the same sentence as JSON that is not an object.
    u.server.put("updater.json", "<html>maintenance</html>");
    EXPECT_EQ(u.check().error(),
              "The update description could not be read: it is not a JSON object.");

    // The status route answers 503 with a short text body; the error names the status and the
    // address asked.
    u.config.endpoint = u.server.url("/status/503");
    EXPECT_EQ(u.check().error(),
              "The update server answered HTTP status 503 for " + u.config.endpoint + ".");

    // Nothing is expected to listen on port 1, so only the opening of the message is matched; the
    // rest depends on the transport.
    u.config.endpoint = "http://127.0.0.1:1/updater.json";
    EXPECT_NE(u.check().error().find("Could not download http://127.0.0.1:1/updater.json"),
              std::string::npos);

    // No key in the build: switched off, and nothing is asked of the network.
    int before = u.server.requests();
    // An empty key switches updating off.
    u.config.public_key = "";
    EXPECT_EQ(u.check().error(), kUpdatesSwitchedOff);
    // Non-empty text that does not read as a minisign public key names the key as the reason.
    u.config.public_key = "bm90IGEga2V5";
    EXPECT_EQ(u.check().error(),
              "This build of Dustwick cannot check updates: The update public key is not a "
              "minisign public key.");
    // Neither key case sent a request: the key is judged before any fetch.
    EXPECT_EQ(u.server.requests(), before);
}

// Run by the CTest update_check_without_libcurl, whose library path leads the loader to a
// libcurl.so.4 it cannot load, as on a machine without libcurl: the check and the install fail
// with a sentence saying so, ask nothing of the network and do not crash.
TEST(UpdateCheck, WithoutTheHttpLibraryFailsWithAMessage) {
    // Only the dedicated run sets this variable; anywhere else the real library loads and the test
    // has nothing to show.
    if (!std::getenv("DUSTWICK_TEST_UNLOADABLE_CURL")) GTEST_SKIP() << "needs an unloadable libcurl";
    // Holds the reason when the HTTP library cannot be used and nothing when it can.
    const auto unavailable = transfer_unavailable();
    ASSERT_TRUE(unavailable);
    EXPECT_NE(unavailable->find("Cannot reach the network: the HTTP library could not be loaded"),
              std::string::npos)
        << *unavailable;
    Updates u;
    u.offer("0.2.0");
    // The check and the install both return exactly that reason, and the server count shows
    // neither touched the network.
    EXPECT_EQ(u.check().error(), *unavailable);
    EXPECT_EQ(u.install("0.2.0").error(), *unavailable);
    EXPECT_EQ(u.server.requests(), 0);
}

#ifndef _WIN32
// libcurl is opened when the first exchange needs it; a library that cannot be opened, or lacks a
// function the exchange calls, gives a sentence for the user rather than a table with holes.
TEST(HttpLibrary, LoadsWholeOrSaysWhy) {
    // Each case names a library file and a phrase its error must contain.
    struct Case {
        const char* soname;
        const char* said;
    };
    // A file that does not exist fails to load; a real library that lacks curl_global_init fails
    // as not being libcurl.
    for (auto c : {Case{"libdustwick-absent.so.4", "could not be loaded (libdustwick-absent.so.4"},
                   Case{"libglib-2.0.so.0", "libglib-2.0.so.0 is too old or not libcurl (it lacks curl_global_init)"}}) {
        const auto library = load_curl_library(c.soname);
        ASSERT_FALSE(library) << c.soname;
        // rfind at position 0 is a starts-with test: every failure opens with the same prefix.
        EXPECT_EQ(library.error().rfind("Cannot reach the network: the HTTP library ", 0), 0u) << library.error();
        EXPECT_NE(library.error().find(c.said), std::string::npos) << library.error();
    }
    // The genuine library loads with its functions filled in, multi_poll among them.
    const auto real = load_curl_library("libcurl.so.4");
    ASSERT_TRUE(real) << real.error();
    EXPECT_NE(real->multi_poll, nullptr);
    // curl_library() hands back the same object on every call, so the library is opened once.
    EXPECT_EQ(&curl_library(), &curl_library());
    EXPECT_FALSE(transfer_unavailable());
}
#endif

// check_update_address returns a reason to refuse and nothing for an allowed address: HTTPS
// anywhere, scheme matched in any case, plain HTTP only to this machine by name or loopback
// address.
TEST(UpdateAddress, HttpsOrThisMachineOnly) {
    for (const char* ok :
         {"https://example.com/download/updater.json", "HTTPS://EXAMPLE.COM/x",
          "http://127.0.0.1:8080/u.json", "http://localhost/u", "http://[::1]:9/u"}) {
        // Wine's WinHttpCrackUrl reads an IPv6 literal's host as "[" with port 0.
        if (dw::testing::running_under_wine() && std::string_view(ok).find('[') != std::string_view::npos) continue;
        EXPECT_FALSE(check_update_address(ok)) << ok;
    }
    // Refused: HTTP to other hosts, other schemes, a loopback address used as the start of another
    // host name or as user info, any user info, and text that is no URL or is empty.
    for (const char* refused : {"http://example.com/u", "ftp://example.com/u", "file:///etc/passwd",
                                "http://127.0.0.1.example.com/u", "https://user:pw@example.com/u",
                                "http://127.0.0.1@evil.example/u", "not a url", ""})
        EXPECT_TRUE(check_update_address(refused)) << refused;
}

TEST(UpdateInstall, InstallsWhatTheReleaseKeySignedWithBothAlgorithms) {
    // Both minisign signature forms made by the release key must verify.
    for (SignAs how : {SignAs::Hashed, SignAs::Legacy}) {
        Updates u;
        u.offer("0.2.0", "/files/installer", u.release.sign(kInstaller, how, "version:0.2.0"));
        auto reply = u.install("0.2.0");
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_TRUE(reply->is_null());
        // The fake installer received exactly the served bytes, once.
        EXPECT_EQ(u.installer.installed(), std::vector<std::string>{kInstaller});

        auto reports = u.download_reports();
        // At least a start, one progress report and a finish.
        ASSERT_GE(reports.size(), 3u);
        // With a known length the start report carries it: 100007 here.
        EXPECT_EQ(reports.front(),
                  (Json{{"event", "Started"}, {"contentLength", kInstaller.size()}}));
        EXPECT_EQ(progress_total(reports), kInstaller.size());
        EXPECT_EQ(reports.back(), (Json{{"event", "Finished"}}));
    }
}

// The chunked route sends no length, so the start report's contentLength is null while the
// progress reports still add up to the full body.
TEST(UpdateInstall, WithoutALengthStartsWithNoTotal) {
    Updates u;
    u.offer("0.2.0", "/chunked/installer");
    auto reply = u.install("0.2.0");
    ASSERT_TRUE(reply) << reply.error();
    auto reports = u.download_reports();
    EXPECT_EQ(reports.front(), (Json{{"event", "Started"}, {"contentLength", nullptr}}));
    EXPECT_EQ(progress_total(reports), kInstaller.size());
    EXPECT_EQ(u.installer.installed().size(), 1u);
}

TEST(UpdateInstall, NothingBadlySignedIsInstalled) {
    // A fixture used only for its release key and signature texts; every case below verifies
    // against this key.
    Updates probe;
    ReleaseSigner other(probe.dir / "other", "other");
    // sign_file returns the signature file's text, lines ending in newlines; sign, used elsewhere,
    // returns it already in Base64.
    std::string good = probe.release.sign_file(kInstaller, SignAs::Hashed, "version:0.2.0");
    // An older release, genuinely signed: offered as 0.2.0 it must not be installed.
    std::string older = probe.release.sign_file(kInstaller, SignAs::Hashed, "timestamp:1600000000\tversion:0.1.5");
    std::string tampered_bytes = kInstaller;
    // One byte changed inside the run of 'b', so the length stays 100007 and only the content
    // differs.
    tampered_bytes[50] = 'X';

    auto replace_line = [&](int index, const std::string& line, const std::string& file = std::string()) {
        const std::string& signed_file = file.empty() ? good : file;
        std::vector<std::string> lines;
        std::size_t start = 0, nl;
        while ((nl = signed_file.find('\n', start)) != std::string::npos) {
            lines.push_back(signed_file.substr(start, nl - start));
            start = nl + 1;
        }
        lines[index] = line;
        std::string out;
        for (auto& l : lines) out += l + "\n";
        return dw::testing::to_base64(out);
    };
    // The signature line decoded to bytes; its first two bytes name the algorithm, which the
    // unknown-algorithm case swaps for two others.
    std::string sig_bytes = [&] {
        std::size_t a = good.find('\n') + 1;
        return dw::testing::from_base64_text(good.substr(a, good.find('\n', a) - a));
    }();

    struct Case {
        const char* what;
        std::string signature;
        std::string served;  // what the server hands out as the installer
        std::string error_starts;
    };
    // Each case pairs a signature with what is served and the start of the refusal it must
    // produce.
    const std::vector<Case> cases = {
        {"another key", other.sign(kInstaller, SignAs::Hashed, "version:0.2.0"), kInstaller,
         "The signature was made with a different key"},
        {"a tampered installer", dw::testing::to_base64(good), tampered_bytes, kSignatureMismatch},
        {"a truncated signature", dw::testing::to_base64(good.substr(0, good.size() / 2)),
         kInstaller, "The signature could not be decoded."},
        {"a signature cut inside its Base64", dw::testing::to_base64(good).substr(0, 100),
         kInstaller, "The signature could not be decoded."},
        {"an unknown algorithm",
         replace_line(1, dw::testing::to_base64("Eh" + sig_bytes.substr(2))), kInstaller,
         "The signature uses an unsupported algorithm."},
        {"an altered trusted comment",
         replace_line(2, "trusted comment: timestamp:1\tversion:0.2.0"), kInstaller,
         std::string(kSignatureMismatch) + ": the trusted comment"},
        {"a signature that names no version", probe.release.sign(kInstaller, SignAs::Hashed, "timestamp:1700000000"),
         kInstaller, "The update's signature does not name the version it was made for"},
        {"an older release's signature", dw::testing::to_base64(older), kInstaller,
         "The update's signature is for version 0.1.5, not the offered 0.2.0. Nothing was installed."},
        {"an older release's comment rewritten",
         replace_line(2, "trusted comment: timestamp:1600000000\tversion:0.2.0", older), kInstaller,
         std::string(kSignatureMismatch) + ": the trusted comment"},
    };
    // A fresh server and shell per case, with the probe's key copied in so all signatures are
    // judged against one key.
    for (const auto& c : cases) {
        Updates u;
        u.config.public_key = probe.config.public_key;
        u.offer("0.2.0", "/files/installer", c.signature);
        // Put after offer, since offer puts kInstaller back.
        u.server.put("installer", c.served);
        auto reply = u.install("0.2.0");
        ASSERT_FALSE(reply) << c.what;
        // Starts-with check, so the sentences may carry detail after the expected opening.
        EXPECT_EQ(reply.error().rfind(c.error_starts, 0), 0u) << c.what << ": " << reply.error();
        // Whatever the reason, the installer was never handed anything.
        EXPECT_TRUE(u.installer.installed().empty()) << c.what;
    }
}

TEST(UpdateInstall, FailsPlainlyOnTransferProblems) {
    {
        Updates u;
        // The description names a file the server does not have, so the /files/ route answers 404.
        u.offer("0.2.0", "/files/missing");
        EXPECT_EQ(u.install("0.2.0").error(), "The update server answered HTTP status 404 for " +
                                                  u.server.url("/files/missing") + ".");
    }
    {
        Updates u;
        // A limit far below the 100007-byte body; the body without a length and the body with one
        // must both be refused.
        u.config.download_limits.max_bytes = 1000;
        u.offer("0.2.0", "/chunked/installer");
        EXPECT_NE(u.install("0.2.0").error().find("is larger than the 1 MB allowed"),
                  std::string::npos);
        // The same fixture, its description replaced, now offering the body with a length.
        u.offer("0.2.0", "/files/installer");
        EXPECT_NE(u.install("0.2.0").error().find("is larger than the 1 MB allowed"),
                  std::string::npos);
        EXPECT_TRUE(u.installer.installed().empty());
    }
    {
        Updates u;
        // The stall route sends half the body and then holds the connection open for up to 20 s or
        // until the server stops; only the 300 ms stall limit can end the download sooner.
        u.offer("0.2.0", "/stall/installer");
        auto started = std::chrono::steady_clock::now();
        auto reply = u.install("0.2.0");
        EXPECT_EQ(reply.error(), "The download stalled: nothing arrived from " +
                                     u.server.url("/stall/installer") + " for 0.3 s.");
        // Ten seconds is well under the server's 20 s hold, so this shows the stall limit ended
        // it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_TRUE(u.installer.installed().empty());
    }
}

// The install re-reads the description and installs only what it offers now: a different version
// asks for a new check, and an offer no newer than the running 0.1.8 means nothing to install.
TEST(UpdateInstall, InstallsOnlyTheVersionThePageWasOffered) {
    Updates u;
    u.offer("0.2.1");
    EXPECT_EQ(u.install("0.2.0").error(),
              "The offered update is now version 0.2.1; check for updates again.");
    u.offer("0.1.8");
    EXPECT_EQ(u.install("0.1.8").error(), "There is no update to install.");
    // An installer that cannot replace the program in place refuses with a pointer to the download
    // page.
    u.installer.in_place = false;
    u.offer("0.2.0");
    EXPECT_EQ(
        u.install("0.2.0").error(),
        "This copy of Dustwick cannot update itself; get the new version from the download page.");
    u.installer.in_place = true;
    // The installer's own failure sentence reaches the caller unchanged.
    u.installer.failure =
        "Could not put the update in place: Permission denied. Dustwick was left as it was.";
    EXPECT_EQ(u.install("0.2.0").error(), u.installer.failure);

    // Argument and command-name errors come from the shell itself, before any fetch.
    UpdateShell shell(u.config, &u.installer, u.events, {});
    EXPECT_EQ(u.call(shell, kShellDownloadAndInstall).error(),
              "command shell:download_and_install missing required key version");
    EXPECT_EQ(u.call(shell, kShellDownloadAndInstall, Json{{"version", 2}}).error(),
              "invalid args `version` for command `shell:download_and_install`: invalid type: "
              "number, expected a string");
    EXPECT_EQ(u.call(shell, "shell:update_everything").error(),
              "Command shell:update_everything not found");
    // Not one of these attempts reached the installer.
    EXPECT_TRUE(u.installer.installed().empty());
}

TEST(UpdateInstall, AnInstallerThatTakesOverEndsTheProgramAfterTheReply) {
    Updates u;
    // This installer asks for the program to end after installing; the shell must reply first and
    // then run the callback given to it.
    u.installer.after = AfterInstall::Exit;
    u.offer("0.2.0");
    std::promise<void> ended;
    UpdateShell shell(u.config, &u.installer, u.events, [&] { ended.set_value(); });
    auto reply = u.call(shell, kShellDownloadAndInstall, Json{{"version", "0.2.0"}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->is_null());
    // The callback is expected within 5 s of the reply.
    EXPECT_EQ(ended.get_future().wait_for(5s), std::future_status::ready);
}

TEST(UpdateInstall, StoppingEndsAStalledDownloadPromptly) {
    // Ending a blocked read depends on the transport dropping it when another thread closes the
    // request.
    if (dw::testing::running_under_wine())
        GTEST_SKIP() << "Wine's WinHTTP does not end a blocked read when another thread closes its request";
    Updates u;
    // A stall limit too long to matter, so only stopping can end the download.
    u.config.download_limits.stall_timeout = 60s;
    u.offer("0.2.0", "/stall/installer");
    UpdateShell shell(u.config, &u.installer, u.events, {});
    auto promise = std::make_shared<std::promise<CommandOutcome>>();
    shell.call(kShellDownloadAndInstall, Json{{"version", "0.2.0"}},
               [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the first download report so that stop lands while a read is blocked on the
    // stalled route.
    while (u.download_reports().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(u.download_reports().empty()) << "the download never started";

    auto started = std::chrono::steady_clock::now();
    // Stopping must end the read well before the server's 20 s hold, and the pending command then
    // fails with a stopped message.
    shell.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(promise->get_future().get().error(), "The download was stopped.");
    // After stop the same shell refuses new commands with a closing message.
    EXPECT_EQ(u.call(shell, kShellCheckUpdate).error(), "Dustwick is closing.");
}

}  // namespace
}  // namespace dw
