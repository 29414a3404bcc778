// The head of one request as its bytes arrive: whether it is complete yet, and whether it stays
// within what the server reads at all. Pure: no sockets, no clocks.
//
//   HeadLimits     the request line, each header line, the number of headers, the whole head
//   HeadScanner    follows a connection's bytes, looking at each byte once
//   HeadVerdict    still arriving, complete (with its size), or refused with the status to answer
#pragma once

#include <cstddef>
#include <string_view>

namespace dw {

// Lengths count a line's terminator. A browser's request head is one or two kilobytes; these
// leave room for large cookies and still bound what a waiting connection can hold.
struct HeadLimits {
    std::size_t request_line = 8 * 1024;
    std::size_t header_line = 8 * 1024;
    std::size_t headers = 100;
    std::size_t head = 64 * 1024;
};

struct HeadVerdict {
    enum class Kind { Incomplete, Complete, Refused };
    Kind kind = Kind::Incomplete;
    std::size_t size = 0;  // Complete: bytes up to and with the blank line
    int status = 0;        // Refused: 414 for the request line, 431 for the headers
};

// Lines end at "\n", as the HTTP library splits them; only a blank "\r\n" line ends the head,
// since the library skips a line that ends in a bare "\n" and would read on past it.
class HeadScanner {
public:
    explicit HeadScanner(HeadLimits limits = {}) : limits_(limits) {}

    // `bytes` is everything the connection has sent so far: what was scanned before, then more.
    // A refusal is decided as soon as a limit is passed, without waiting for the line's end.
    HeadVerdict scan(std::string_view bytes);

private:
    HeadVerdict refuse_line(std::size_t length) const;

    HeadLimits limits_;
    std::size_t scanned_ = 0;
    std::size_t line_start_ = 0;
    std::size_t lines_ = 0;  // whole lines so far: the request line, then header lines
    HeadVerdict verdict_;
};

}  // namespace dw
