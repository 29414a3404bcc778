// The program's shared HTTP client (TLS, per-request time-outs). Safe to use from many threads
// at once: every request gets its own transfer.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace dw {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds timeout{30000};
    // Asked every few tens of milliseconds while the request runs; true ends it at once with an
    // error. Empty: the request runs until it completes or times out.
    std::function<bool()> abandon;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpClient {
public:
    HttpClient();
    // The response whatever its status; an error text when no response arrived.
    Expected<HttpResponse, std::string> send(const HttpRequest& request) const;
};

}  // namespace dw
