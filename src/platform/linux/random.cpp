/*
 * Fills a buffer with bytes from the kernel's random source through getrandom.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace dw {

Expected<void, std::string> os_random_bytes(void* out, std::size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    // getrandom can return fewer bytes than asked, so the loop advances and retries, also after a
    // signal.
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

}  // namespace dw
