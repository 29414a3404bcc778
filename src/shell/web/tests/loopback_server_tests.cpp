#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>
#include <thread>

#include "shell/assets/page_assets.hpp"
#include "shell/web/loopback_server.hpp"
#include "shell/web/request_guard.hpp"
#include "testing/test_backend.hpp"

extern char** environ;

namespace dw {
namespace {

TEST(RequestGuard, Rules) {
    EXPECT_TRUE(host_allowed("127.0.0.1:8080", 8080));
    EXPECT_TRUE(host_allowed("localhost:8080", 8080));
    for (const char* host : {"", "127.0.0.1", "127.0.0.1:8081", "evil.example:8080", "localhost.evil:8080",
                             "LOCALHOST:8080", "[::1]:8080", "127.0.0.1:8080 "})
        EXPECT_FALSE(host_allowed(host, 8080)) << host;

    EXPECT_TRUE(tokens_equal("abc123", "abc123"));
    for (const char* wrong : {"", "abc12", "abc1234", "abc124", "ABC123"}) EXPECT_FALSE(tokens_equal(wrong, "abc123"));
    EXPECT_FALSE(tokens_equal("", ""));

    EXPECT_TRUE(accepts_brotli("gzip, deflate, br"));
    EXPECT_TRUE(accepts_brotli("br;q=0.5"));
    EXPECT_FALSE(accepts_brotli("br;q=0"));
    EXPECT_FALSE(accepts_brotli("gzip, brotli"));
    EXPECT_FALSE(accepts_brotli(""));

    EXPECT_EQ(format_sse_event("scan-progress", R"({"percent":5})"), "event: scan-progress\ndata: {\"percent\":5}\n\n");
}

// The loopback server over a test back end, on a free port.
struct RunningServer {
    dw::testing::TestBackend backend;
    LoopbackServer server{*backend.app, "0123456789abcdef0123456789abcdef"};
    int port = 0;
    std::thread thread;

    RunningServer() {
        port = *server.bind(0);
        thread = std::thread([this] { server.serve(); });
        httplib::Client probe("127.0.0.1", port);
        while (!probe.Get("/")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RunningServer() {
        server.stop();
        thread.join();
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        return c;
    }
    httplib::Headers auth() const { return {{"X-Dustwick-Token", "0123456789abcdef0123456789abcdef"}}; }
};

TEST(LoopbackServer, AnswersCallsOnlyWithTheToken) {
    RunningServer s;
    auto c = s.client();
    auto ok = c.Post("/ipc/get_settings", s.auth(), "", "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(Json::parse(ok->body)["ok"]["intervalHours"], 168);

    auto err = c.Post("/ipc/save_settings", s.auth(), "{}", "application/json");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->status, 200);
    EXPECT_EQ(err->body, R"({"error":"command save_settings missing required key newSettings"})");

    EXPECT_EQ(c.Post("/ipc/Get_Settings", s.auth(), "", "application/json")->body,
              R"({"error":"Command Get_Settings not found"})");

    for (const char* token : {"", "0123456789abcdef0123456789abcdee", "0123456789abcdef"}) {
        auto denied = c.Post("/ipc/get_settings", {{"X-Dustwick-Token", token}}, "", "application/json");
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->status, 403);
        EXPECT_EQ(denied->body, "");
        EXPECT_FALSE(denied->has_header("Access-Control-Allow-Origin"));
    }
    auto no_header = c.Post("/ipc/get_settings", "", "application/json");
    EXPECT_EQ(no_header->status, 403);

    // Bodies over 16 MiB are refused before any command runs.
    std::string huge(16 * 1024 * 1024 + 1, ' ');
    auto too_big = c.Post("/ipc/get_settings", s.auth(), huge, "application/json");
    ASSERT_TRUE(too_big);
    EXPECT_EQ(too_big->status, 413);
}

// Sends raw request text and returns everything the server answers before closing.
std::string raw_exchange(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "";
    (void)!::write(fd, request.data(), request.size());
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

TEST(LoopbackServer, RepliesAreNeverRecompressedAndBodylessCallsWork) {
    RunningServer s;
    auto c = s.client();
    c.set_decompress(false);
    httplib::Headers headers = s.auth();
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    auto r = c.Post("/ipc/get_settings", headers, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(Json::parse(r->body)["ok"]["minimiseToTray"], true);

    // No Content-Length and no body at all: answered at once, as a call without arguments.
    auto start = std::chrono::steady_clock::now();
    std::string reply = raw_exchange(s.port, "POST /ipc/get_settings HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                 std::to_string(s.port) +
                                                 "\r\nX-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n"
                                                 "Connection: close\r\n\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find(R"({"ok":{"scheduleEnabled":false)"), std::string::npos) << reply;
}

TEST(LoopbackServer, RefusesForeignHostHeaders) {
    RunningServer s;
    auto c = s.client();
    for (std::string host : {std::string("evil.example:") + std::to_string(s.port), std::string("127.0.0.1:1")}) {
        auto page = c.Get("/", {{"Host", host}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 403) << host;
        httplib::Headers headers = s.auth();
        headers.emplace("Host", host);
        auto call = c.Post("/ipc/get_settings", headers, "", "application/json");
        EXPECT_EQ(call->status, 403);
    }
    EXPECT_EQ(c.Get("/", {{"Host", "localhost:" + std::to_string(s.port)}})->status, 200);
}

// The page's folder chooser: folder names for the token holder only, errors as texts.
TEST(LoopbackServer, ListsSubfoldersForTheTokenHolderOnly) {
    RunningServer s;
    auto c = s.client();
    s.backend.dir.folder("Photos/2024");
    s.backend.dir.file("Photos/secret.txt", 4);
    const std::string photos = (s.backend.dir.root() / "Photos").string();
    const std::string body = Json{{"path", photos}}.dump();

    auto ok = c.Post("/shell/list-folders", s.auth(), body, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    const Json listing = Json::parse(ok->body)["ok"];
    EXPECT_EQ(listing["folders"], Json::parse(R"([{"name":"2024","openable":true}])"));
    EXPECT_EQ(ok->body.find("secret"), std::string::npos);

    const struct {
        std::string body;
        std::string reply;
    } errors[] = {
        {R"({"path":"Photos"})", R"({"error":"Type the folder's full path, starting with \"/\"."})"},
        {R"({"path":42})", R"({"error":"Type the full path of a folder."})"},
        {"[1,2", R"({"error":"the arguments are not valid JSON"})"},
        {Json{{"path", photos + "/secret.txt"}}.dump(), Json{{"error", photos + "/secret.txt is not a folder"}}.dump()},
    };
    for (const auto& e : errors) {
        auto r = c.Post("/shell/list-folders", s.auth(), e.body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, e.reply) << e.body;
    }

    auto denied = c.Post("/shell/list-folders", {{"X-Dustwick-Token", "wrong"}}, body, "application/json");
    EXPECT_EQ(denied->status, 403);
    EXPECT_EQ(denied->body, "");
    httplib::Headers foreign = s.auth();
    foreign.emplace("Host", "evil.example:" + std::to_string(s.port));
    EXPECT_EQ(c.Post("/shell/list-folders", foreign, body, "application/json")->status, 403);

    // Without any body framing it answers at once rather than waiting for the connection to close.
    std::string bare = raw_exchange(s.port, "POST /shell/list-folders HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                std::to_string(s.port) +
                                                "\r\nX-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n"
                                                "Connection: close\r\n\r\n");
    EXPECT_NE(bare.find(R"({"error":"Type the full path of a folder."})"), std::string::npos) << bare;
}

TEST(LoopbackServer, ServesThePageCompressedOrPlain) {
    RunningServer s;
    auto c = s.client();
    c.set_decompress(false);
    const PageAsset* index = find_page_asset("/");
    ASSERT_NE(index, nullptr);

    auto br = c.Get("/", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(br);
    EXPECT_EQ(br->status, 200);
    EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(br->body, index->compressed());

    auto plain = c.Get("/index.html");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(plain->body.find("<title>Dustwick</title>"), std::string::npos);

    // Every stored asset is reachable without the token.
    for (const auto& asset : page_assets()) {
        auto r = c.Get(std::string(asset.path));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << asset.path;
        EXPECT_EQ(r->body.size(), asset.raw_size) << asset.path;
    }
    EXPECT_EQ(c.Get("/missing.js")->status, 404);
}

TEST(LoopbackServer, StreamsEventsToEveryOpenStream) {
    RunningServer s;
    EXPECT_EQ(s.client().Get("/events?token=wrong")->status, 403);

    // Events emitted with no stream open are dropped.
    s.backend.app->events().emit_event("dropped", nullptr);

    std::string received;
    std::mutex m;
    std::thread reader([&] {
        auto c = s.client();
        c.Get("/events?token=0123456789abcdef0123456789abcdef", [&](const char* data, std::size_t len) {
            std::lock_guard lock(m);
            received.append(data, len);
            return received.find("event: scan-progress") == std::string::npos;
        });
    });
    auto wait_until = [&](auto pred) {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(m);
                if (pred()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    ASSERT_TRUE(wait_until([&] { return !received.empty(); }));  // the stream is open
    std::thread emitter([&] {
        s.backend.app->events().emit_event("tray-scan-requested", nullptr);
        s.backend.app->events().emit_event("scan-progress", Json{{"percent", 25}, {"currentPath", "/tmp/ä"}});
    });
    emitter.join();
    reader.join();
    EXPECT_EQ(received.find("dropped"), std::string::npos);
    EXPECT_NE(received.find("event: tray-scan-requested\ndata: null\n\n"), std::string::npos);
    EXPECT_NE(received.find("event: scan-progress\ndata: {\"percent\":25,\"currentPath\":\"/tmp/ä\"}\n\n"),
              std::string::npos);
}

// The real executable: one start line, then a clean exit on SIGTERM.
TEST(DustwickWebBinary, PrintsItsAddressAndExitsOnSignal) {
    dw::testing::TempTree home;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string home_var = "HOME=" + home.root().string();
    std::string token_var = "DUSTWICK_WEB_TOKEN=feedface";
    char* envp[] = {home_var.data(), token_var.data(), nullptr};
    char* argv[] = {const_cast<char*>(DUSTWICK_WEB_BINARY), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, DUSTWICK_WEB_BINARY, &actions, nullptr, argv, envp), 0);
    close(out[1]);

    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(Dustwick is running at http://127\.0\.0\.1:(\d+)/#token=feedface)")))
        << line;
    httplib::Client c("127.0.0.1", std::stoi(m[1]));
    auto r = c.Post("/ipc/get_settings", {{"X-Dustwick-Token", "feedface"}}, "", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string rest;
    while (read(out[0], &ch, 1) == 1) rest += ch;
    EXPECT_EQ(rest, "");  // exactly one line
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
}

// The shipped web shell answers the updater's shell commands and restarts in its own process,
// on the same port with the same token, so an open page carries on.
TEST(DustwickWebBinary, AnswersShellCommandsAndRestartsInPlace) {
    dw::testing::TempTree home;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string home_var = "HOME=" + home.root().string();
    std::string token_var = "DUSTWICK_WEB_TOKEN=feedface";
    char* envp[] = {home_var.data(), token_var.data(), nullptr};
    char* argv[] = {const_cast<char*>(DUSTWICK_WEB_BINARY), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, DUSTWICK_WEB_BINARY, &actions, nullptr, argv, envp), 0);
    close(out[1]);
    auto read_line = [&] {
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        return line;
    };

    std::string first = read_line();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(Dustwick is running at http://127\.0\.0\.1:(\d+)/#token=feedface)")))
        << first;
    httplib::Client c("127.0.0.1", std::stoi(m[1]));
    c.set_read_timeout(20, 0);
    httplib::Headers token{{"X-Dustwick-Token", "feedface"}};
    auto post = [&](const char* path) {
        auto r = c.Post(path, token, "{}", "application/json");
        return r ? r->body : std::string("no answer");
    };
    // This build carries no release key.
    EXPECT_EQ(post("/ipc/shell:check_update"),
              R"({"error":"Updates are switched off in this build of Dustwick. New versions are on the Dustwick web site."})");
    EXPECT_EQ(post("/ipc/shell:pick_folder"), R"({"error":"Command shell:pick_folder not found"})");
    EXPECT_EQ(post("/ipc/shell:restart"), R"({"ok":null})");

    EXPECT_EQ(read_line(), first);
    EXPECT_EQ(post("/ipc/can_self_update"), R"({"ok":true})");  // the build folder is the user's

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace
}  // namespace dw
