/*
 * Single-socket wait, built on the wait over a list of entries.
 */
#include "shell/web/socket_io.hpp"

namespace dw {

bool wait_for(const Socket& socket, bool want_write, int timeout_ms) {
    std::vector<WaitEntry> one{WaitEntry{socket.get(), want_write}};
    return wait_for(one, timeout_ms);
}

}  // namespace dw
