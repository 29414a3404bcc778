// The loopback server's admission rules, as pure functions.
//
//   host_allowed        only 127.0.0.1:PORT and localhost:PORT (a rebinding defence)
//   origin_allowed      no Origin, or the page's own: http://127.0.0.1:PORT, http://localhost:PORT
//   json_nesting_within whether a JSON text stays within a depth, checked before parsing
//   tokens_equal        constant-time comparison of the access token
//   accepts_brotli      whether an Accept-Encoding header takes "br"
//   format_sse_event    one Server-Sent Events message
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dw {

bool host_allowed(std::string_view host_header, int port);
// `origin` is the Origin header's value, or nothing when the request carries none.
bool origin_allowed(std::optional<std::string_view> origin, int port);
// Counts the brackets of arrays and objects outside strings; text that is not JSON may pass and
// is then refused by the parser.
bool json_nesting_within(std::string_view json, std::size_t limit);
bool tokens_equal(std::string_view given, std::string_view expected);
bool accepts_brotli(std::string_view accept_encoding);
std::string format_sse_event(std::string_view name, std::string_view json_payload);

}  // namespace dw
