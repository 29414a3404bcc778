/*
 * Exercises the loopback server from its pure request rules up to the shipped executable.
 * RunningServer binds a free port, serves on a thread and polls "/" until an answer comes, so each
 * test starts against a live server and stops it in the destructor. raw_exchange and connect_raw
 * write request bytes by hand where the HTTP client would add or correct headers. The tests cover
 * the token, Host and Origin rules, the headers every reply carries, when a body is read,
 * compression, event streams, the folder chooser, and the executable's start line, exit on SIGTERM
 * and restart in place.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/testing/test_app.hpp"
#include "shell/assets/page_assets.hpp"
#include "shell/web/loopback_server.hpp"
#include "shell/web/reply_headers.hpp"
#include "shell/web/request_guard.hpp"

extern char** environ;

namespace dw {
namespace {

TEST(RequestGuard, Rules) {
    EXPECT_TRUE(host_allowed("127.0.0.1:8080", 8080));
    EXPECT_TRUE(host_allowed("localhost:8080", 8080));
    // Host must match exactly: no port, another port, another name, upper case, the IPv6 form and
    // a trailing space all fail.
    for (const char* host : {"", "127.0.0.1", "127.0.0.1:8081", "evil.example:8080", "localhost.evil:8080",
                             "LOCALHOST:8080", "[::1]:8080", "127.0.0.1:8080 "})
        EXPECT_FALSE(host_allowed(host, 8080)) << host;

    EXPECT_TRUE(tokens_equal("abc123", "abc123"));
    // "ABC123" fails because the comparison is case-sensitive; the shorter and longer guesses fail
    // on length alone.
    for (const char* wrong : {"", "abc12", "abc1234", "abc124", "ABC123"}) EXPECT_FALSE(tokens_equal(wrong, "abc123"));
    // Two empty tokens do not match, since an empty expected token accepts nothing.
    EXPECT_FALSE(tokens_equal("", ""));

    EXPECT_TRUE(accepts_brotli("gzip, deflate, br"));
    EXPECT_TRUE(accepts_brotli("br;q=0.5"));
    // A q of zero means the coding is refused, while any positive q accepts it.
    EXPECT_FALSE(accepts_brotli("br;q=0"));
    EXPECT_FALSE(accepts_brotli("gzip, brotli"));
    EXPECT_FALSE(accepts_brotli(""));

    // The name and the compact payload make one message, ended by the blank line that closes an
    // event.
    EXPECT_EQ(format_sse_event("scan-progress", R"({"percent":5})"), "event: scan-progress\ndata: {\"percent\":5}\n\n");

    // Only a missing Origin passes without a match; an empty or "null" Origin is a value that is
    // present, and it fails.
    EXPECT_TRUE(origin_allowed(std::nullopt, 8080));
    EXPECT_TRUE(origin_allowed("http://127.0.0.1:8080", 8080));
    EXPECT_TRUE(origin_allowed("http://localhost:8080", 8080));
    // Scheme, port, a trailing slash and letter case all count, because the match is exact.
    for (const char* origin : {"", "null", "http://evil.example", "http://127.0.0.1:8081", "https://127.0.0.1:8080",
                               "http://127.0.0.1:8080/", "http://localhost.evil:8080", "HTTP://LOCALHOST:8080"})
        EXPECT_FALSE(origin_allowed(origin, 8080)) << origin;

    const std::pair<std::string, bool> nesting[] = {
        {"{}", true},
        {R"({"a":[[1]]})", true},
        {"[[[[", false},                   // four levels open, whether or not they close
        {R"({"a":"[[[[[[[[[["})", true},  // brackets in a text are no nesting
        {R"(["\"[[[[[[[["])", true},      // nor after an escaped quote
        {R"(["\\"[[[[)", false},          // an escaped backslash escapes no quote
        {"]]]]]][[[", true},                // closing first never goes below zero
    };
    // Every case uses limit 3. In ["\\"[[[[ the string ends after the escaped backslash, so the
    // outer bracket and three more reach 4 and fail, while "]]]]]][[[" reaches exactly 3.
    for (const auto& [text, within] : nesting) EXPECT_EQ(json_nesting_within(text, 3), within) << text;
}

// The loopback server over a test back end, on a free port.
struct RunningServer {
    dw::testing::TestApp backend;
    // The server gets its token at construction; every authorised request below sends the same 32
    // characters in the token header.
    LoopbackServer server{*backend.app, "0123456789abcdef0123456789abcdef"};
    int port = 0;
    std::thread thread;

    RunningServer() {
        // bind(0) takes any free port and returns the one chosen; serve() then runs on its own
        // thread until stop().
        port = *server.bind(0);
        thread = std::thread([this] { server.serve(); });
        // Polls "/" until an answer comes, so no test races the start of serve().
        httplib::Client probe("127.0.0.1", port);
        while (!probe.Get("/")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RunningServer() {
        // stop() must come before join(), since serve() does not return on its own.
        server.stop();
        thread.join();
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        // A ten-second read timeout makes a server that never answers fail the test instead of
        // hanging it.
        c.set_read_timeout(10, 0);
        return c;
    }
    httplib::Headers auth() const { return {{"X-Dustwick-Token", "0123456789abcdef0123456789abcdef"}}; }
};

TEST(LoopbackServer, AnswersCallsOnlyWithTheToken) {
    RunningServer s;
    auto c = s.client();
    // An empty body with the token is a call without arguments; the result comes wrapped under
    // "ok".
    auto ok = c.Post("/ipc/get_settings", s.auth(), "", "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(Json::parse(ok->body)["ok"]["intervalHours"], 168);

    // A command's own error still comes back with status 200, its message under "error".
    auto err = c.Post("/ipc/save_settings", s.auth(), "{}", "application/json");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->status, 200);
    EXPECT_EQ(err->body, R"({"error":"command save_settings missing required key newSettings"})");

    // Command names are matched case-sensitively, so a name that differs only in case is reported
    // as not found.
    EXPECT_EQ(c.Post("/ipc/Get_Settings", s.auth(), "", "application/json")->body,
              R"({"error":"Command Get_Settings not found"})");

    // Empty, off by one character, and a bare prefix: each is refused with 403, an empty body and
    // no Access-Control-Allow-Origin header.
    for (const char* token : {"", "0123456789abcdef0123456789abcdee", "0123456789abcdef"}) {
        auto denied = c.Post("/ipc/get_settings", {{"X-Dustwick-Token", token}}, "", "application/json");
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->status, 403);
        EXPECT_EQ(denied->body, "");
        EXPECT_FALSE(denied->has_header("Access-Control-Allow-Origin"));
    }
    // Without the token header at all, the call is refused in the same way.
    auto no_header = c.Post("/ipc/get_settings", "", "application/json");
    EXPECT_EQ(no_header->status, 403);

    // Bodies over 16 MiB are refused before any command runs.
    std::string huge(16 * 1024 * 1024 + 1, ' ');
    // One byte over 16 MiB is the smallest body that gets 413.
    auto too_big = c.Post("/ipc/get_settings", s.auth(), huge, "application/json");
    ASSERT_TRUE(too_big);
    EXPECT_EQ(too_big->status, 413);
}

// Sends raw request text and returns everything the server answers before closing.
std::string raw_exchange(int port, const std::string& request) {
    // Reads until the server ends the connection, so each request sent through it must be one the
    // server closes after answering.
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

// A connection to 127.0.0.1 (or [::1]) that the test writes to by hand; -1 if it fails.
int connect_raw(int port, bool v6 = false) {
    // The v6 form connects to [::1], the loopback address a browser may use for localhost.
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    int rc = -1;
    if (v6) {
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_port = htons(static_cast<uint16_t>(port));
        addr.sin6_addr = in6addr_loopback;
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } else {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Idle connections and clients that send their request a byte at a time hold no thread: the
// page's own call is answered at once.
TEST(LoopbackServer, IdleAndSlowClientsDoNotHoldUpThePage) {
    RunningServer s;
    std::vector<int> held;
    // 200 connections that send nothing, then 32 that each send 19 bytes, a head cut off in the
    // middle of a header name.
    for (int i = 0; i < 200; ++i) held.push_back(connect_raw(s.port));
    for (int i = 0; i < 32; ++i) {
        held.push_back(connect_raw(s.port));
        (void)!::write(held.back(), "GET / HTTP/1.1\r\nHo", 19);
    }
    for (int fd : held) ASSERT_GE(fd, 0);
    // The pause gives the server time to take in every held connection before the timed call.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto c = s.client();
    const auto start = std::chrono::steady_clock::now();
    auto r = c.Post("/ipc/get_settings", s.auth(), "", "application/json");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The page's call must still be answered within one second while all 232 connections stay
    // open.
    EXPECT_LT(took, std::chrono::seconds(1));
    for (int fd : held) ::close(fd);
}

// No other socket, whatever options it sets, can listen on the server's port at either loopback
// address: it would receive some of the page's connections, and with them the token.
TEST(LoopbackServer, NoOtherSocketListensOnItsPort) {
    RunningServer s;
    for (bool v6 : {false, true}) {
        int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        // On IPv6 the rival is limited to IPv6 only, so its bind tries [::1] alone and does not
        // overlap the IPv4 address.
        int rc = -1;
        if (v6) {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
            sockaddr_in6 addr{};
            addr.sin6_family = AF_INET6;
            addr.sin6_port = htons(static_cast<uint16_t>(s.port));
            addr.sin6_addr = in6addr_loopback;
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        } else {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(s.port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        EXPECT_NE(rc, 0) << (v6 ? "[::1]" : "127.0.0.1") << " could be bound by another socket";
        ::close(fd);
    }
    // A browser sent to localhost may go to [::1]: the server itself answers there.
    const std::string host = "Host: localhost:" + std::to_string(s.port) + "\r\n";
    // Through [::1] with a Host of localhost and the port, the server must answer 200, which shows
    // it listens there as well.
    int fd = connect_raw(s.port, true);
    ASSERT_GE(fd, 0);
    const std::string request = "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string reply;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;

    // A program already on [::1] at the port asked for: the server says so instead of starting
    // beside it.
    int squatter = ::socket(AF_INET6, SOCK_STREAM, 0);
    // Port 0 in the address makes the system choose a free port, which getsockname then reads
    // back.
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(squatter, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(squatter, reinterpret_cast<sockaddr*>(&addr), &len);
    const int taken = ntohs(addr.sin6_port);
    dw::testing::TestApp backend;
    LoopbackServer second(*backend.app, "0123456789abcdef0123456789abcdef");
    auto refused = second.bind(taken);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("[::1]:" + std::to_string(taken)), std::string::npos) << refused.error();
    // With port 0, bind finds a port that is free at both loopback addresses.
    EXPECT_TRUE(second.bind(0).has_value()) << "any port will do: one free on both is found";
    ::close(squatter);
}

TEST(LoopbackServer, EveryReplyCarriesTheSecurityHeaders) {
    RunningServer s;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
    const std::string token = "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n";
    const std::string asset(page_assets().back().path);
    // Page, asset, missing file, foreign Host, call with and without the token, wrong event token,
    // a malformed request line, and a cookie too long for a header line: each reply must carry all
    // four headers.
    const std::pair<std::string, std::string> requests[] = {
        {"GET / HTTP/1.1\r\n" + host, "200"},
        {"GET " + asset + " HTTP/1.1\r\n" + host, "200"},
        {"GET /missing.js HTTP/1.1\r\n" + host, "404"},
        {"GET / HTTP/1.1\r\nHost: evil.example\r\n", "403"},
        {"POST /ipc/get_settings HTTP/1.1\r\n" + host + token, "200"},
        {"POST /ipc/get_settings HTTP/1.1\r\n" + host, "403"},
        {"GET /events?token=wrong HTTP/1.1\r\n" + host, "403"},
        {"BAD\r\n", "400"},
        {"GET / HTTP/1.1\r\n" + host + "Cookie: " + std::string(9000, 'c') + "\r\n", "431"},
    };
    for (const auto& [request, status] : requests) {
        // "Connection: close" is added to every request so that raw_exchange returns once the
        // reply has been read.
        const std::string reply = raw_exchange(s.port, request + "Connection: close\r\n\r\n");
        // The head runs to the CRLF that ends its last header line, so every header line searched
        // for ends in "\r\n".
        const std::string head = reply.substr(0, reply.find("\r\n\r\n") + 2);
        EXPECT_EQ(head.rfind("HTTP/1.1 " + status, 0), 0u) << head;
        // Each line is sought with CRLF on both sides, so text inside another header cannot match
        // it, and a second search past the first finding proves it appears only once.
        for (const std::string line :
             {"\r\nContent-Security-Policy: " + std::string(kContentSecurityPolicy) + "\r\n",
              std::string("\r\nReferrer-Policy: no-referrer\r\n"), std::string("\r\nX-Content-Type-Options: nosniff\r\n"),
              std::string("\r\nX-Frame-Options: DENY\r\n")}) {
            const auto at = head.find(line);
            EXPECT_NE(at, std::string::npos) << line << " in " << head;
            EXPECT_EQ(head.find(line, at + 1), std::string::npos) << "once only: " << head;
        }
        // "Connection: close" may be absent, but it is never sent twice.
        const auto close = head.find("\r\nConnection: close\r\n");
        EXPECT_TRUE(close == std::string::npos || head.find("\r\nConnection: close\r\n", close + 1) == std::string::npos)
            << head;
    }
    EXPECT_NE(kContentSecurityPolicy.find("frame-ancestors 'none'"), std::string_view::npos);
    EXPECT_EQ(kContentSecurityPolicy.find("unsafe"), std::string_view::npos);
}

// A body is read only for a call the token holder makes: anything else carrying one is answered
// at once, without waiting for the body, and the connection ends.
TEST(LoopbackServer, ReadsABodyOnlyForACall) {
    RunningServer s;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
    // A GET with a declared body or an events request with a chunked body gets 400, an unknown
    // POST gets 404, and a call declaring 16 MiB plus one byte gets 413. None sends the body it
    // declares, so an answer within three seconds shows the server did not wait for it.
    const std::pair<std::string, std::string> requests[] = {
        {"GET / HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\nabc", "HTTP/1.1 400"},
        {"GET /events?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\n" + host +
             "Transfer-Encoding: chunked\r\n\r\n5\r\nab",
         "HTTP/1.1 400"},
        {"POST /elsewhere HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\nabc", "HTTP/1.1 404"},
        // A call declaring more than it may send is told so before it sends any.
        {"POST /ipc/save_settings HTTP/1.1\r\n" + host + "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n" +
             "Content-Length: 16777217\r\n\r\n",
         "HTTP/1.1 413"},
    };
    for (const auto& [request, status] : requests) {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = raw_exchange(s.port, request);
        EXPECT_EQ(reply.rfind(status, 0), 0u) << reply;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << request.substr(0, 40);
    }
}

// A path with a NUL character is refused whole: the system would act on the part before it.
TEST(LoopbackServer, RefusesPathsHoldingANul) {
    RunningServer s;
    auto c = s.client();
    const std::string root = s.backend.dir.folder("scanned").string();
    for (const char* command : {"scan_large_files", "scan_duplicates"}) {
        const std::string body = Json{{"root", root + std::string(1, '\0') + "/etc"}}.dump();
        auto r = c.Post(std::string("/ipc/") + command, s.auth(), body, "application/json");
        ASSERT_TRUE(r);
        // The message shows the NUL as \0 inside the quoted path, and dumping it as JSON escapes
        // both the backslash and the quotes.
        const Json refused = {{"error", "\"" + root + "\\0/etc\" is not a valid path: it holds a NUL character."}};
        EXPECT_EQ(r->body, refused.dump()) << command;
    }
}

TEST(LoopbackServer, AnswersAConnectionsBytesWithoutASocket) {
    dw::testing::TestApp backend;
    LoopbackServer server(*backend.app, "0123456789abcdef0123456789abcdef");
    const std::string host = "Host: 127.0.0.1:4321\r\n";
    const std::string call = "POST /ipc/get_settings HTTP/1.1\r\n" + host +
                             "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\nContent-Length: 2\r\n\r\n{}";
    // Two pipelined requests in one input give two replies in order: the call's 200, then 404 for
    // the missing page.
    std::string out = server.answer_connection(call + "GET /missing HTTP/1.1\r\n" + host + "\r\n", 4321);
    EXPECT_EQ(out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << out;
    EXPECT_NE(out.find(R"({"ok":{"scheduleEnabled":false)"), std::string::npos) << out;
    EXPECT_NE(out.find("HTTP/1.1 404"), std::string::npos) << "the second, pipelined request: " << out;

    // An Origin of "null" counts as foreign, while the page's own origin on the connection's port
    // passes.
    const std::pair<std::string, std::string> refused[] = {
        {"Origin: http://evil.example\r\n", "HTTP/1.1 403"},
        {"Origin: null\r\n", "HTTP/1.1 403"},
        {"Origin: http://127.0.0.1:4321\r\n", "HTTP/1.1 200"},
    };
    for (const auto& [origin, status] : refused) {
        out = server.answer_connection("POST /ipc/get_settings HTTP/1.1\r\n" + host + origin +
                                           "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n\r\n",
                                       4321);
        EXPECT_EQ(out.rfind(status, 0), 0u) << origin << out;
    }
    // A folder listing request with a foreign Origin is refused even though it carries the right
    // token.
    out = server.answer_connection("POST /shell/list-folders HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n" +
                                       "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\n\r\n",
                                   4321);
    EXPECT_EQ(out.rfind("HTTP/1.1 403", 0), 0u) << "a folder listing from another site: " << out;
    // The event stream starts with 200 and ends when the given bytes run out, so answer_connection
    // returns.
    out = server.answer_connection(
        "GET /events?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\n" + host + "\r\n", 4321);
    EXPECT_EQ(out.rfind("HTTP/1.1 200", 0), 0u) << "an event stream starts, and ends with the bytes: " << out;
    // Opening brackets 100 deep: the depth check refuses the arguments with 400 before they are
    // parsed.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    out = server.answer_connection("POST /ipc/save_settings HTTP/1.1\r\n" + host +
                                       "X-Dustwick-Token: 0123456789abcdef0123456789abcdef\r\nContent-Length: " +
                                       std::to_string(deep.size()) + "\r\n\r\n" + deep,
                                   4321);
    EXPECT_EQ(out.rfind("HTTP/1.1 400", 0), 0u) << out;
    EXPECT_NE(out.find(R"({"error":"the arguments are nested too deeply"})"), std::string::npos) << out;
}

TEST(LoopbackServer, RepliesAreNeverRecompressedAndBodylessCallsWork) {
    RunningServer s;
    auto c = s.client();
    // Turning off the client's decompression shows the reply exactly as sent: no Content-Encoding,
    // even though br was offered.
    c.set_decompress(false);
    httplib::Headers headers = s.auth();
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    auto r = c.Post("/ipc/get_settings", headers, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(Json::parse(r->body)["ok"]["minimiseToTray"], true);

    // No Content-Length and no body at all: answered at once, as a call without arguments.
    auto start = std::chrono::steady_clock::now();
    // No Content-Length and no body: the call must be answered at once rather than waiting for
    // bytes that never come.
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
    // A foreign name on the right port and the right name on a wrong port are both refused, for
    // the page and for a call.
    for (std::string host : {std::string("evil.example:") + std::to_string(s.port), std::string("127.0.0.1:1")}) {
        auto page = c.Get("/", {{"Host", host}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 403) << host;
        httplib::Headers headers = s.auth();
        headers.emplace("Host", host);
        auto call = c.Post("/ipc/get_settings", headers, "", "application/json");
        EXPECT_EQ(call->status, 403);
    }
    // localhost with the server's port is accepted just like 127.0.0.1.
    EXPECT_EQ(c.Get("/", {{"Host", "localhost:" + std::to_string(s.port)}})->status, 200);
}

// The page's folder chooser: folder names for the token holder only, errors as texts.
TEST(LoopbackServer, ListsSubfoldersForTheTokenHolderOnly) {
    RunningServer s;
    auto c = s.client();
    // A subfolder and a file beside it: only the subfolder may appear, and the file's name never
    // does.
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

    // Errors come back with status 200 and the text under "error"; a path that is not a string
    // counts as no path given.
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

    // A wrong token gets 403 with an empty body, and a foreign Host gets 403 even with the right
    // token.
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
    // With no body the path is missing, which gives the same message as an empty path.
    EXPECT_NE(bare.find(R"({"error":"Type the full path of a folder."})"), std::string::npos) << bare;
}

TEST(LoopbackServer, ServesThePageCompressedOrPlain) {
    RunningServer s;
    auto c = s.client();
    c.set_decompress(false);
    const PageAsset* index = find_page_asset("/");
    ASSERT_NE(index, nullptr);

    // When br is offered, the stored compressed bytes are sent as they are, byte for byte.
    auto br = c.Get("/", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(br);
    EXPECT_EQ(br->status, 200);
    EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(br->body, index->compressed());

    // Without Accept-Encoding the page is sent plain; "/index.html" serves the same page as "/".
    auto plain = c.Get("/index.html");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(plain->body.find("<title>Dustwick</title>"), std::string::npos);

    // Every stored asset is reachable without the token.
    for (const auto& asset : page_assets()) {
        // With decompression off and br not offered, each body's length must equal the asset's
        // raw_size.
        auto r = c.Get(std::string(asset.path));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << asset.path;
        EXPECT_EQ(r->body.size(), asset.raw_size) << asset.path;
    }
    EXPECT_EQ(c.Get("/missing.js")->status, 404);
}

TEST(LoopbackServer, StreamsEventsToEveryOpenStream) {
    RunningServer s;
    // The event stream checks its token from the query string, and a wrong one gets 403.
    EXPECT_EQ(s.client().Get("/events?token=wrong")->status, 403);

    // Events emitted with no stream open are dropped.
    s.backend.app->events().emit_event("dropped", nullptr);

    std::string received;
    std::mutex m;
    std::thread reader([&] {
        auto c = s.client();
        // The receiver returns false once "event: scan-progress" has arrived, which ends the Get
        // and lets the reader thread finish.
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
    // The first bytes arriving show the stream is open, so events sent after this point are not
    // dropped; the wait gives up after 1000 rounds of 5 ms.
    ASSERT_TRUE(wait_until([&] { return !received.empty(); }));  // the stream is open
    std::thread emitter([&] {
        // A null payload is sent as "data: null".
        s.backend.app->events().emit_event("tray-scan-requested", nullptr);
        s.backend.app->events().emit_event("scan-progress", Json{{"percent", 25}, {"currentPath", "/tmp/ä"}});
    });
    emitter.join();
    reader.join();
    EXPECT_EQ(received.find("dropped"), std::string::npos);
    EXPECT_NE(received.find("event: tray-scan-requested\ndata: null\n\n"), std::string::npos);
    // The non-ASCII path stays as UTF-8 bytes inside the compact JSON on one data line.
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
    // The child's standard output goes into the pipe, and the child closes its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string home_var = "HOME=" + home.root().string();
    std::string token_var = "DUSTWICK_WEB_TOKEN=feedface";
    // The child's environment holds only HOME, pointing at a fresh temporary folder, and the token
    // variable.
    char* envp[] = {home_var.data(), token_var.data(), nullptr};
    // Port 0 lets the program pick any free port, which it then reports on its start line.
    char* argv[] = {const_cast<char*>(DUSTWICK_WEB_BINARY), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, DUSTWICK_WEB_BINARY, &actions, nullptr, argv, envp), 0);
    // Closing the parent's write end lets reads see the end of the stream once the child exits.
    close(out[1]);

    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    std::smatch m;
    // The start line must give the loopback address, the chosen port, and the token after
    // "#token=".
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(Dustwick is running at http://127\.0\.0\.1:(\d+)/#token=feedface)")))
        << line;
    httplib::Client c("127.0.0.1", std::stoi(m[1]));
    auto r = c.Post("/ipc/get_settings", {{"X-Dustwick-Token", "feedface"}}, "", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);

    // SIGTERM must end the program with exit status 0.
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
    // Without --port the program picks a port itself; the test learns it from the start line.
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
    // The token is nowhere in the program's environment (the launcher's own test shows that the
    // programs it starts never get it either). An uninstaller the listing did not offer is not
    // started at all.
    const auto dumper = home.file_with("dump-env", "#!/bin/sh\nenv > \"$0.out\"\n");
    // The script is made runnable; had it run, it would have written its environment to a file
    // beside itself.
    std::filesystem::permissions(dumper, std::filesystem::perms::owner_all);
    auto token_stays_hidden = [&](const char* when) {
        // The command was never offered by the listing, so it is refused with a message about the
        // latest list, and the missing .out file shows the script never ran.
        auto r = c.Post("/ipc/run_uninstaller", token, Json{{"command", dumper.string()}}.dump(), "application/json");
        ASSERT_TRUE(r) << when;
        EXPECT_NE(r->body.find("latest list"), std::string::npos) << when << ": " << r->body;
        EXPECT_FALSE(std::filesystem::exists(dumper.string() + ".out")) << when;
        // The program's own environment, read through /proc, must not contain the token's value.
        std::ifstream environ_file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        std::stringstream own_env;
        own_env << environ_file.rdbuf();
        EXPECT_EQ(own_env.str().find("feedface"), std::string::npos) << when;
    };
    token_stays_hidden("at the start");

    // This build carries no release key.
    EXPECT_EQ(post("/ipc/shell:check_update"),
              R"({"error":"Updates are switched off in this build of Dustwick. New versions are on the Dustwick web site."})");
    EXPECT_EQ(post("/ipc/shell:pick_folder"), R"({"error":"Command shell:pick_folder not found"})");
    // A restart answers ok with null before the program restarts itself.
    EXPECT_EQ(post("/ipc/shell:restart"), R"({"ok":null})");

    // After the restart the same start line appears again, with the same port and token.
    EXPECT_EQ(read_line(), first);
    EXPECT_EQ(post("/ipc/can_self_update"), R"({"ok":true})");  // the build folder is the user's
    // The token must stay hidden after the restart as well.
    token_stays_hidden("after the restart");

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
