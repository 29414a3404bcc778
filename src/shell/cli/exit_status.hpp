// dustwick-cli's exit statuses, what scripts test.
#pragma once

namespace dw::cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kPartlyDone = 3;     // a clean that left some items in place
inline constexpr int kInterrupted = 130;  // 128 + SIGINT, as shells report a Ctrl+C

}  // namespace dw::cli
