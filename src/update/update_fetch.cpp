#include "update/update_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace dw {
namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string mib(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

std::string seconds_text(std::chrono::milliseconds ms) {
    auto count = ms.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) text += "." + std::to_string(count % 1000 / 100);
    return text + " s";
}

// Why a transfer ended early, when we ended it.
enum class Stop { None, Requested, Stalled, TooLarge, ErrorStatus };

struct Transfer {
    Transfer(CURL* c, const FetchLimits& l, const std::atomic<bool>& s, const FetchObserver& o)
        : curl(c), limits(l), stop(s), observer(o) {}

    CURL* curl;
    const FetchLimits& limits;
    const std::atomic<bool>& stop;
    const FetchObserver& observer;
    std::string body;
    bool started = false;
    long status = 0;
    Stop why = Stop::None;
    curl_off_t last_count = 0;
    Clock::time_point last_progress = Clock::now();

    // Called before the first piece of the body, or at the end when there is none.
    bool start() {
        started = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) {
            why = Stop::ErrorStatus;
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && static_cast<std::uint64_t>(length) > limits.max_bytes) {
            why = Stop::TooLarge;
            return false;
        }
        if (observer.started)
            observer.started(length >= 0
                                 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                 : std::nullopt);
        return true;
    }

    static std::size_t on_data(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        std::size_t n = size * count;
        if (t->stop.load()) {
            t->why = Stop::Requested;
            return 0;
        }
        if (!t->started && !t->start()) return 0;
        if (n > t->limits.max_bytes - t->body.size()) {
            t->why = Stop::TooLarge;
            return 0;
        }
        t->body.append(data, n);
        if (t->observer.received && n > 0) t->observer.received(n);
        return n;
    }

    // Called often while bytes flow and about once a second while they do not.
    static int on_progress(void* self, curl_off_t, curl_off_t now_count, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        if (t->stop.load()) {
            t->why = Stop::Requested;
            return 1;
        }
        auto now = Clock::now();
        if (now_count != t->last_count) {
            t->last_count = now_count;
            t->last_progress = now;
        } else if (now - t->last_progress > t->limits.stall_timeout) {
            t->why = Stop::Stalled;
            return 1;
        }
        return 0;
    }
};

}  // namespace

std::optional<std::string> check_update_address(const std::string& url) {
    global_init();
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "The update address is not a valid web address: " + url;
    char* scheme = nullptr;
    char* host = nullptr;
    char* user = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    bool has_user = curl_url_get(parsed.get(), CURLUPART_USER, &user, 0) == CURLUE_OK;
    std::string s = scheme ? lower(scheme) : "";
    std::string h = host ? lower(host) : "";
    curl_free(scheme);
    curl_free(host);
    curl_free(user);
    if (has_user) return "The update address must not carry a user name: " + url;
    if (s == "https") return std::nullopt;
    // Plain HTTP never leaves this machine: it serves the tests' local server only.
    if (s == "http" && (h == "127.0.0.1" || h == "localhost" || h == "[::1]")) return std::nullopt;
    return "The update address must use HTTPS: " + url;
}

Expected<std::string, std::string> fetch_update_file(const std::string& url,
                                                     const FetchLimits& limits,
                                                     const std::atomic<bool>& stop,
                                                     const FetchObserver& observer) {
    if (auto refused = check_update_address(url)) return fail(std::move(*refused));
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail(std::string("Could not start a download."));
    CURL* c = curl.get();
    Transfer t(c, limits, stop, observer);
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Dustwick");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may only lead to HTTPS, never down to plain HTTP.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count()));
    if (limits.total_timeout.count() > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK && !t.started) (void)t.start();
    switch (t.why) {
        case Stop::Requested:
            return fail(std::string("The download was stopped."));
        case Stop::Stalled:
            return fail("The download stalled: nothing arrived from " + url + " for " +
                        seconds_text(limits.stall_timeout) + ".");
        case Stop::TooLarge:
            return fail("The download from " + url + " is larger than the " +
                        mib(limits.max_bytes) + " allowed.");
        case Stop::ErrorStatus:
            return fail("The update server answered HTTP status " + std::to_string(t.status) +
                        " for " + url + ".");
        case Stop::None:
            break;
    }
    if (rc == CURLE_FILESIZE_EXCEEDED)
        return fail("The download from " + url + " is larger than the " + mib(limits.max_bytes) +
                    " allowed.");
    if (rc != CURLE_OK)
        return fail("Could not download " + url + ": " +
                    std::string(*error ? error : curl_easy_strerror(rc)));
    return std::move(t.body);
}

}  // namespace dw
