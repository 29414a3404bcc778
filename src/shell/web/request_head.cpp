#include "shell/web/request_head.hpp"

namespace dw {

HeadVerdict HeadScanner::refuse_line(std::size_t length) const {
    const bool request_line = lines_ == 0;
    if (length <= (request_line ? limits_.request_line : limits_.header_line)) return verdict_;
    return {HeadVerdict::Kind::Refused, 0, request_line ? 414 : 431};
}

HeadVerdict HeadScanner::scan(std::string_view bytes) {
    if (verdict_.kind != HeadVerdict::Kind::Incomplete) return verdict_;
    for (; scanned_ < bytes.size(); ++scanned_) {
        if (scanned_ >= limits_.head) return verdict_ = {HeadVerdict::Kind::Refused, 0, 431};
        if (bytes[scanned_] != '\n') continue;
        const std::size_t end = scanned_ + 1;
        const std::string_view line = bytes.substr(line_start_, end - line_start_);
        if (lines_ > 0 && line == "\r\n") return verdict_ = {HeadVerdict::Kind::Complete, end, 0};
        if (auto refused = refuse_line(line.size()); refused.kind == HeadVerdict::Kind::Refused)
            return verdict_ = refused;
        ++lines_;
        line_start_ = end;
        if (lines_ - 1 > limits_.headers) return verdict_ = {HeadVerdict::Kind::Refused, 0, 431};
    }
    // A line still arriving is refused as soon as it cannot end within its limit (its "\n" is
    // still to come), before any more of it is read.
    if (auto refused = refuse_line(bytes.size() - line_start_ + 1); refused.kind == HeadVerdict::Kind::Refused)
        return verdict_ = refused;
    return verdict_;
}

}  // namespace dw
