// The loopback server's admission rules, as pure functions.
//
//   host_allowed        only 127.0.0.1:PORT and localhost:PORT (a rebinding defence)
//   tokens_equal        constant-time comparison of the access token
//   accepts_brotli      whether an Accept-Encoding header takes "br"
//   format_sse_event    one Server-Sent Events message
#pragma once

#include <string>
#include <string_view>

namespace dw {

bool host_allowed(std::string_view host_header, int port);
bool tokens_equal(std::string_view given, std::string_view expected);
bool accepts_brotli(std::string_view accept_encoding);
std::string format_sse_event(std::string_view name, std::string_view json_payload);

}  // namespace dw
