// The program's shared HTTP client (TLS, per-request time-outs). Safe to use from many threads
// at once: every request gets its own transfer.
#pragma once

#include <chrono>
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
