#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dw {

Expected<void, std::string> os_random_bytes(void* out, std::size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::string(std::strerror(errno)));
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Expected<std::string, std::string> random_hex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (auto r = os_random_bytes(buf.data(), buf.size()); !r) return fail(r.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : buf) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

}  // namespace dw
