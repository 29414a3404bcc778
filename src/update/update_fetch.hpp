// Fetching the update description and the installer over HTTPS, with the limits a background
// download needs: a size cap, a stall limit, a stop request, and reports as the bytes arrive.
//
//   check_update_address   HTTPS anywhere; plain HTTP only to this machine (for tests)
//   FetchLimits            size cap and time limits of one transfer
//   FetchObserver          told when the body starts (with its length when given) and of each piece
//   fetch_update_file      one GET, the whole body in memory
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace dw {

// Nothing when the address may be fetched, otherwise why not.
std::optional<std::string> check_update_address(const std::string& url);

struct FetchLimits {
    std::uint64_t max_bytes = 0;
    std::chrono::milliseconds connect_timeout{15000};
    // Longest time without a byte arriving before the transfer is given up.
    std::chrono::milliseconds stall_timeout{30000};
    // Longest time for the whole transfer; zero for none.
    std::chrono::milliseconds total_timeout{0};
};

struct FetchObserver {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t piece)> received;
};

// The body of a successful (2xx) response. Fails with a message for the user: no connection,
// an error status, a body over the cap, a stall, or `stop` set (checked at least once a second).
Expected<std::string, std::string> fetch_update_file(const std::string& url,
                                                     const FetchLimits& limits,
                                                     const std::atomic<bool>& stop,
                                                     const FetchObserver& observer = {});

}  // namespace dw
