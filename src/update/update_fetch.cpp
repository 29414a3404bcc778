/*
 * Checks an update address and fetches one file into memory through perform_transfer, with a
 * Download receiver that enforces the size cap and records why it cut a transfer short.
 * fetch_update_file refuses a bad address first, then builds a TransferRequest from the limits and
 * the stop flag, and turns the way the transfer ended into a message for the user. Download only
 * holds references to the caller's limits and observer, which stay alive because the whole
 * transfer runs inside the call.
 */
#include "update/update_fetch.hpp"

#include "net/http_transfer.hpp"

namespace dw {
namespace {

// Rounds up to whole mebibytes: 1 byte and 1,048,576 bytes both give "1 MB", 1,048,577 gives "2
// MB".
std::string mib(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// Whole seconds plus one truncated tenth: 30000 ms gives "30 s", 1550 ms gives "1.5 s", 1050 ms
// gives "1.0 s".
std::string seconds_text(std::chrono::milliseconds ms) {
    auto count = ms.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) text += "." + std::to_string(count % 1000 / 100);
    return text + " s";
}

// Why the fetch ended the transfer early, when it did.
enum class Refusal { None, TooLarge, ErrorStatus };

class Download final : public TransferReceiver {
public:
    Download(const FetchLimits& limits, const FetchObserver& observer) : limits_(limits), observer_(observer) {}

    // Returning false stops the transfer, which fetch_update_file then sees as ReceiverStopped and
    // tells apart by refusal_. The observer hears of the start only when the status and declared
    // length are accepted.
    bool start(long status, std::optional<std::uint64_t> length) override {
        status_ = status;
        if (status < 200 || status > 299) {
            refusal_ = Refusal::ErrorStatus;
            return false;
        }
        if (length && *length > limits_.max_bytes) {
            refusal_ = Refusal::TooLarge;
            return false;
        }
        if (observer_.started) observer_.started(length);
        return true;
    }

    bool piece(std::string_view data) override {
        // Compares against the room left rather than adding the sizes, so the sum cannot overflow;
        // body_ never exceeds max_bytes, so the subtraction never wraps. With a cap of 10, a body
        // of 8 and a piece of 3, 3 > 2 refuses it. This also catches bodies whose length was not
        // declared or was understated. With the default cap of zero, any non-empty piece is
        // refused.
        if (data.size() > limits_.max_bytes - body_.size()) {
            refusal_ = Refusal::TooLarge;
            return false;
        }
        body_.append(data);
        if (observer_.received) observer_.received(data.size());
        return true;
    }

    Refusal refusal() const { return refusal_; }
    long status() const { return status_; }
    // A mutable reference, so the completed body can be moved out rather than copied.
    std::string& body() { return body_; }

private:
    const FetchLimits& limits_;
    const FetchObserver& observer_;
    std::string body_;
    long status_ = 0;
    Refusal refusal_ = Refusal::None;
};

}  // namespace

std::optional<std::string> check_update_address(const std::string& url) {
    // Without the HTTP library no address can be read; saying so beats calling it invalid.
    if (auto unavailable = transfer_unavailable()) return unavailable;
    const auto parts = split_address(url);
    if (!parts) return "The update address is not a valid web address: " + url;
    if (parts->has_user) return "The update address must not carry a user name: " + url;
    if (parts->scheme == "https") return std::nullopt;
    // Plain HTTP never leaves this machine: it serves the tests' local server only.
    const std::string& h = parts->host;
    if (parts->scheme == "http" && (h == "127.0.0.1" || h == "localhost" || h == "[::1]")) return std::nullopt;
    return "The update address must use HTTPS: " + url;
}

Expected<std::string, std::string> fetch_update_file(const std::string& url,
                                                     const FetchLimits& limits,
                                                     const std::atomic<bool>& stop,
                                                     const FetchObserver& observer) {
    // Every fetch passes the same address rules, so a redirect policy is the only other gate on
    // where the bytes come from.
    if (auto refused = check_update_address(url)) return fail(std::move(*refused));
    TransferRequest request;
    request.url = url;
    // A redirect may only lead to HTTPS, never down to plain HTTP.
    request.redirects = Redirects::HttpsOnly;
    request.connect_timeout = limits.connect_timeout;
    request.total_timeout = limits.total_timeout;
    request.stall_timeout = limits.stall_timeout;
    request.stop = &stop;
    Download download(limits, observer);
    TransferResult result = perform_transfer(request, download);
    switch (result.end) {
        case TransferEnd::Completed:
            return std::move(download.body());
        case TransferEnd::StopRequested:
            return fail(std::string("The download was stopped."));
        case TransferEnd::Stalled:
            return fail("The download stalled: nothing arrived from " + url + " for " +
                        seconds_text(limits.stall_timeout) + ".");
        case TransferEnd::ReceiverStopped:
            // Download only returns false after setting a refusal, and the only other one it sets
            // is TooLarge.
            if (download.refusal() == Refusal::ErrorStatus)
                return fail("The update server answered HTTP status " + std::to_string(download.status()) +
                            " for " + url + ".");
            return fail("The download from " + url + " is larger than the " + mib(limits.max_bytes) +
                        " allowed.");
        // The transport's own error text is passed on in the generic message below.
        case TransferEnd::Failed:
            break;
    }
    return fail("Could not download " + url + ": " + result.error);
}

}  // namespace dw
