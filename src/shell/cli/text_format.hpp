// The terminal's wording of sizes, ages and counts, the same as the page's, and its tables.
//
//   format_bytes    powers of two, the unit chosen before rounding ("1024 KB", "1.50 GB")
//   format_age      days since a change, in words ("today", "3 months ago", "unknown")
//   format_count    digits grouped by threes ("2,418")
//   count_of        "1 file", "2,418 files"
//   parse_size      "500M", "1.5GB", "2048": bytes, or why not
//   parse_days      "90" or "90d": days, or why not
//   Table           columns padded to their widest cell, numbers to the right
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw::cli {

std::string format_bytes(std::uint64_t bytes);
std::string format_age(std::optional<std::uint64_t> days);
std::string format_count(std::uint64_t count);
std::string count_of(std::uint64_t count, std::string_view one, std::string_view many);

Expected<std::uint64_t, std::string> parse_size(std::string_view text);
Expected<std::uint64_t, std::string> parse_days(std::string_view text);

class Table {
  public:
    enum class Align { Left, Right };
    Table(std::vector<std::string> headings, std::vector<Align> aligns);
    void add(std::vector<std::string> cells);
    bool empty() const { return rows_.empty(); }
    // Two spaces between columns; the last column is never padded on the right.
    std::string render() const;

  private:
    std::vector<std::string> headings_;
    std::vector<Align> aligns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace dw::cli
