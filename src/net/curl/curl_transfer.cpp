// The HTTP exchange through libcurl, opened on first use (curl_library.hpp).
#include <algorithm>
#include <cctype>
#include <memory>

#include "net/curl/curl_library.hpp"
#include "net/http_transfer.hpp"

namespace dw {

namespace {

using Clock = std::chrono::steady_clock;

// Only reached once the library loaded; deleters are called for non-null pointers only.
const CurlLibrary& lib() { return *curl_library(); }

// Deleters for unique_ptr, so that each libcurl handle is released on every return path of the
// functions below.
struct CurlDeleter {
    void operator()(CURL* c) const { lib().easy_cleanup(c); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { lib().url_cleanup(u); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { lib().slist_free_all(l); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { lib().multi_cleanup(m); }
};

// The poll timeout in milliseconds, which bounds how long the loop can go without asking
// `abandon`.
constexpr int kAbandonCheckMs = 50;

// The transfer driven step by step, so that `abandon` is asked at least every kAbandonCheckMs
// whatever the network does (a progress callback may wait a whole second between calls).
CURLcode perform_abandonable(CURL* c, const std::function<bool()>& abandon, bool& abandoned) {
    // Each transfer gets its own multi handle, wrapping just the one easy handle.
    std::unique_ptr<CURLM, MultiDeleter> multi(lib().multi_init());
    if (!multi || lib().multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        // Any multi-interface error is reported as CURLE_FAILED_INIT, since there is no
        // per-transfer code to give.
        if (lib().multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // No transfer left running means it ended: its code comes from the CURLMSG_DONE message
        // for this handle, and stays CURLE_OK if no such message arrives.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = lib().multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == c) result = message->data.result;
            break;
        }
        // Checked after each step of work and before waiting, so a request to abandon is seen
        // within about one poll period.
        if (abandon()) {
            abandoned = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns on socket activity or after kAbandonCheckMs; its result is ignored because the
        // next multi_perform reports any failure.
        lib().multi_poll(multi.get(), nullptr, 0, kAbandonCheckMs, nullptr);
    }
    // The easy handle is detached here, before the multi handle's deleter runs; the easy handle
    // itself is freed later by its owner in perform_transfer.
    lib().multi_remove_handle(multi.get(), c);
    return result;
}

// Goes through unsigned char because std::tolower is undefined for negative char values; "HTTPS"
// becomes "https".
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// State shared with libcurl's write and progress callbacks through their user pointer. `started`
// makes sure the receiver's start comes exactly once, before any piece, and `why` keeps the reason
// a callback ended the transfer.
struct Exchange {
    Exchange(CURL* c, const TransferRequest& r, TransferReceiver& to) : curl(c), request(r), receiver(to) {}

    CURL* curl;
    const TransferRequest& request;
    TransferReceiver& receiver;
    bool started = false;
    TransferEnd why = TransferEnd::Completed;
    curl_off_t last_count = 0;
    Clock::time_point last_progress = Clock::now();

    // The status and length are read from the response; an unknown length (-1) becomes nullopt.
    // For example, status 200 with a Content-Length of 1234 calls start(200, 1234).
    bool start() {
        started = true;
        long status = 0;
        lib().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        lib().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const bool go_on = receiver.start(
            status, length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
        if (!go_on) why = TransferEnd::ReceiverStopped;
        return go_on;
    }

    // `stop` may be null, and then the transfer is never stopped this way.
    bool stop_requested() const { return request.stop != nullptr && request.stop->load(); }

    // Returning 0 instead of n makes libcurl abort with a write error; `why` lets perform_transfer
    // report the real reason instead. An empty chunk still triggers start but is not passed to the
    // receiver.
    static std::size_t on_data(char* data, std::size_t size, std::size_t count, void* self) {
        auto* e = static_cast<Exchange*>(self);
        const std::size_t n = size * count;
        if (e->stop_requested()) {
            e->why = TransferEnd::StopRequested;
            return 0;
        }
        if (!e->started && !e->start()) return 0;
        if (n > 0 && !e->receiver.piece(std::string_view(data, n))) {
            e->why = TransferEnd::ReceiverStopped;
            return 0;
        }
        return n;
    }

    // Called often while bytes flow and about once a second while they do not.
    static int on_progress(void* self, curl_off_t, curl_off_t now_count, curl_off_t, curl_off_t) {
        auto* e = static_cast<Exchange*>(self);
        if (e->stop_requested()) {
            e->why = TransferEnd::StopRequested;
            return 1;
        }
        const auto now = Clock::now();
        if (now_count != e->last_count) {
            e->last_count = now_count;
            e->last_progress = now;
        } else if (e->request.stall_timeout.count() > 0 && now - e->last_progress > e->request.stall_timeout) {
            e->why = TransferEnd::Stalled;
            return 1;
        }
        return 0;
    }
};

}  // namespace

// Returns nullopt when libcurl did not load or the URL does not parse. A part that is absent
// leaves its pointer null and becomes an empty string, and has_user is true only when a user part
// is present.
std::optional<AddressParts> split_address(const std::string& url) {
    if (!curl_library()) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> parsed(lib().url());
    if (!parsed || lib().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* scheme = nullptr;
    char* host = nullptr;
    char* user = nullptr;
    lib().url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    lib().url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    AddressParts parts;
    parts.has_user = lib().url_get(parsed.get(), CURLUPART_USER, &user, 0) == CURLUE_OK;
    parts.scheme = scheme ? lower(scheme) : "";
    parts.host = host ? lower(host) : "";
    lib().free(scheme);
    lib().free(host);
    lib().free(user);
    return parts;
}

// nullopt means transfers can be attempted; otherwise the load failure's sentence for the user is
// returned.
std::optional<std::string> transfer_unavailable() {
    if (curl_library()) return std::nullopt;
    return curl_library().error();
}

TransferResult perform_transfer(const TransferRequest& request, TransferReceiver& receiver) {
    if (!curl_library()) return {TransferEnd::Failed, curl_library().error()};
    std::unique_ptr<CURL, CurlDeleter> curl(lib().easy_init());
    if (!curl) return {TransferEnd::Failed, "could not start an HTTP transfer"};
    CURL* c = curl.get();
    Exchange exchange(c, request, receiver);

    // An "Expect:" header with no value stops libcurl from sending "Expect: 100-continue" and
    // waiting for the server's go-ahead before a POST body.
    curl_slist* list = nullptr;
    for (const auto& h : request.headers) list = lib().slist_append(list, h.c_str());
    list = lib().slist_append(list, "Expect:");
    const std::unique_ptr<curl_slist, ListDeleter> headers(list);

    // libcurl writes a specific message here on failure, which is preferred over the generic text
    // for the code at the end.
    char error[CURL_ERROR_SIZE] = {0};
    lib().easy_setopt(c, CURLOPT_URL, request.url.c_str());
    lib().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    lib().easy_setopt(c, CURLOPT_USERAGENT, "Dustwick");
    // Keeps libcurl from using signals, which a multi-threaded program cannot share safely.
    lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Only http and https may be used. Redirects are followed only under HttpsOnly, at most 5 of
    // them and to https only; otherwise libcurl does not follow them.
    lib().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.redirects == Redirects::HttpsOnly) {
        lib().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        lib().easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        lib().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    // A zero timeout leaves the option unset, so libcurl's default applies.
    if (request.connect_timeout.count() > 0) {
        lib().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    }
    if (request.total_timeout.count() > 0) {
        lib().easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    }
    lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::on_data);
    lib().easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    // Progress must be switched on, or on_progress is never called and neither stops nor stalls
    // are seen there.
    lib().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    lib().easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
    lib().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (request.method == "POST") {
        lib().easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl reads the body from this pointer without copying it, which works because
        // `request` outlives the perform call; the explicit size lets a body containing NUL bytes
        // go out whole.
        lib().easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        lib().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        lib().easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    bool abandoned = false;
    // With an `abandon` test, the transfer runs step by step through the multi loop; without one,
    // easy_perform blocks until it ends.
    const CURLcode rc = request.abandon ? perform_abandonable(c, request.abandon, abandoned) : lib().easy_perform(c);
    // Abandoning outranks every other outcome, including a reason a callback recorded.
    if (abandoned) return {TransferEnd::StopRequested, {}};
    // A response without a body never called the write function.
    if (rc == CURLE_OK && !exchange.started && !exchange.start()) return {TransferEnd::ReceiverStopped, {}};
    // A reason recorded by a callback outranks libcurl's code: a receiver that refused a piece
    // shows up as ReceiverStopped, not as CURLE_WRITE_ERROR.
    if (exchange.why != TransferEnd::Completed) return {exchange.why, {}};
    // An empty error buffer falls back to libcurl's generic text for the code.
    if (rc != CURLE_OK) return {TransferEnd::Failed, std::string(*error ? error : lib().easy_strerror(rc))};
    return {TransferEnd::Completed, {}};
}

}  // namespace dw
