/*
 * Fills a buffer with random bytes from the system's preferred generator, and fails with the
 * system's text for the first error.
 */
#include <windows.h>

#include <bcrypt.h>

#include "fs/windows/system_error.hpp"
#include "platform/random.hpp"

namespace dw {

Expected<void, std::string> os_random_bytes(void* out, std::size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        // Each call takes at most 1 GiB, so a 3 GiB request makes three calls.
        const ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        const NTSTATUS status = BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            return fail(dw::fs::windows_impl::system_text(dw::fs::windows_impl::win32_error_of_status(status)));
        }
        p += chunk;
        size -= chunk;
    }
    return {};
}

}  // namespace dw
