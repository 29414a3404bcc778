// One HTTP exchange, as the system's HTTP library carries it: libcurl on Linux (curl/),
// WinHTTP on Windows (windows/). The shared client and the updater's fetcher are written once
// above it.
//
//   AddressParts, split_address   scheme, host and user part of an address, as the library reads it
//   Redirects                     which redirects are followed
//   TransferRequest               method, address, headers, body and the limits of one exchange
//   TransferReceiver              told when the response starts and of each piece of its body
//   TransferEnd, TransferResult   how the exchange ended
//   perform_transfer              one request and its response
//   transfer_unavailable          why no exchange can be made on this machine, if it cannot
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

struct AddressParts {
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 literal keeps its brackets
    bool has_user = false;
};

// Nothing when the library would not take `url` as an absolute address, or cannot be used at all
// (transfer_unavailable says so).
std::optional<AddressParts> split_address(const std::string& url);

enum class Redirects {
    None,       // a redirect is the response
    HttpsOnly,  // up to five, each to an HTTPS address
};

struct TransferRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds connect_timeout{0};  // zero: the library's default
    std::chrono::milliseconds total_timeout{0};    // zero: none
    std::chrono::milliseconds stall_timeout{0};    // longest time without a byte arriving; zero: none
    Redirects redirects = Redirects::None;
    const std::atomic<bool>* stop = nullptr;  // when set, checked at least once a second
    // When set, asked every few tens of milliseconds whatever the network does; true ends the
    // exchange as a stop (StopRequested).
    std::function<bool()> abandon;
};

class TransferReceiver {
public:
    virtual ~TransferReceiver() = default;
    // Called once, before any piece, with the final response's status and the body's length when
    // the response gives it; false ends the exchange.
    virtual bool start(long status, std::optional<std::uint64_t> length) = 0;
    // A piece of the body, in order; false ends the exchange.
    virtual bool piece(std::string_view data) = 0;
};

enum class TransferEnd {
    Completed,        // the whole response arrived (start was called)
    ReceiverStopped,  // start or piece returned false
    StopRequested,    // the stop flag was set
    Stalled,          // nothing arrived for stall_timeout
    Failed,           // no response, or it broke off; `error` says why (a time-out among others)
};

struct TransferResult {
    TransferEnd end = TransferEnd::Failed;
    std::string error;  // the library's words, for Failed
};

// Fails with transfer_unavailable's sentence when the library cannot be used.
TransferResult perform_transfer(const TransferRequest& request, TransferReceiver& receiver);

// A sentence for the user when the system's HTTP library cannot be used (on Linux libcurl is
// opened on first use, and may be missing or too old); nothing when it can.
std::optional<std::string> transfer_unavailable();

}  // namespace dw
