// What every reply of the loopback server carries, and the replies written before the HTTP
// library sees a request.
//
//   kContentSecurityPolicy  the page's scripts, styles and calls come from this server only
//   security_headers        the headers on every reply: the policy, no framing, no referrer,
//                           no type sniffing, no use by other sites' pages
//   early_reply             a whole reply that ends the connection (414, 431, 408, 503)
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dw {

// The built page loads one script and one style sheet by address and sets styles only through
// the DOM, so neither inline script nor inline style is needed. Its icon is a data: address.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::vector<std::pair<std::string, std::string>> security_headers();

// `status` is one the server answers before reading a request through: 408, 414, 431 or 503.
std::string early_reply(int status);

}  // namespace dw
