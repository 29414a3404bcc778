// The wait on many sockets at once, written once for every system: each system's socket_io.cpp
// hands in only its poll record, its two event flags and its poll call.
//
//   poll_sockets   one poll call over the entries; fills each entry's `ready`
#pragma once

#include <cstddef>
#include <vector>

#include "shell/web/socket_io.hpp"

namespace dw {

// `Record` is the system's poll record (fd, events, revents); `poll(records, count, timeout_ms)`
// answers how many records are ready, 0 when the time ran out, < 0 when the call failed.
// Returns whether any entry is ready; an entry that hung up or failed counts as ready.
template <typename Record, typename Poll>
bool poll_sockets(std::vector<WaitEntry>& entries, int timeout_ms, short readable, short writable, Poll poll) {
    std::vector<Record> records(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        records[i].fd = static_cast<decltype(records[i].fd)>(entries[i].socket);
        records[i].events = entries[i].want_write ? writable : readable;
        records[i].revents = 0;
    }
    const int n = poll(records.data(), records.size(), timeout_ms);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].ready = n > 0 && records[i].revents != 0;
    return n > 0;
}

}  // namespace dw
