/*
 * Fills a buffer from the system's random source and writes each byte as two hexadecimal digits,
 * high half first.
 */
#include <vector>

#include "platform/random.hpp"

namespace dw {

Expected<std::string, std::string> random_hex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (auto r = os_random_bytes(buf.data(), buf.size()); !r) return fail(r.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : buf) {
        // The high four bits pick the first digit, so a byte of 0xA7 writes "a7".
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

}  // namespace dw
