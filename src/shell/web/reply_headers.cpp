/*
 * Builds the headers every loopback reply carries and the complete replies sent before the HTTP
 * library reads a request; early_reply reuses security_headers so even a refused connection
 * carries the policy.
 */
#include "shell/web/reply_headers.hpp"

namespace dw {

std::vector<std::pair<std::string, std::string>> security_headers() {
    return {
        {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
        {"X-Frame-Options", "DENY"},  // for browsers that predate frame-ancestors
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
}

std::string early_reply(int status) {
    std::string_view reason;
    std::string_view text;
    switch (status) {
        case 408:
            reason = "Request Timeout";
            text = "The request did not arrive in time.";
            break;
        case 414:
            reason = "URI Too Long";
            text = "The request's address is too long.";
            break;
        case 431:
            reason = "Request Header Fields Too Large";
            text = "The request's headers are too large or too many.";
            break;
        default:
            // Any status not listed becomes 503, so the status line and its text always agree:
            // early_reply(400) writes "HTTP/1.1 503 Service Unavailable".
            status = 503;
            reason = "Service Unavailable";
            text = "Dustwick is busy; try again.";
    }
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const auto& [name, value] : security_headers()) out += name + ": " + value + "\r\n";
    // Content-Length counts the text's bytes, so the client knows where the body ends; Connection:
    // close tells it the connection ends after this reply.
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
           "\r\nConnection: close\r\n\r\n";
    out += text;
    return out;
}

}  // namespace dw
