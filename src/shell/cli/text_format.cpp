/*
 * Turns numbers into the text the command line prints, and reads the sizes and day counts a user
 * types. Byte sizes use powers of 1024 with about three significant digits. Counts get thousands
 * commas. Ages round down to days, months or years. A parse failure comes back as a message rather
 * than a number. Table collects headings and rows, measures each column in code points when it
 * renders, and pads cells so the columns line up with two spaces between them.
 */
#include "shell/cli/text_format.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace dw::cli {
namespace {

// %.*f takes its precision from decimals and rounds as printf does.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Terminal columns a cell takes: one per code point (no wide or combining characters in what
// the tables show but file names, and those only in the last column).
std::size_t width(std::string_view text) {
    std::size_t n = 0;
    // Only UTF-8 continuation bytes (10xxxxxx) are skipped, so é, which is two bytes, counts as 1.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string format_bytes(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // The loop stops at TB, so larger values keep growing in that unit, e.g. 2048 TB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // Decimals shrink as the value grows: 1.4648 gets two (1.46), 10.0 gets one and 150 gets none.
    const int decimals = value >= 100.0 ? 0 : value >= 10.0 ? 1 : 2;
    return fixed(value, decimals) + " " + kUnits[unit];
}

std::string format_age(std::optional<std::uint64_t> days) {
    if (!days) return "unknown";
    const std::uint64_t d = *days;
    auto words = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many) + " ago";
    };
    if (d < 1) return "today";
    if (d < 30) return words(d, "day", "days");
    // A month is 30 days and a year 365, and months are used up to 23 of them. 719 days gives 23
    // months, while 720 days gives 720 / 365 = 1 year ago.
    const std::uint64_t months = d / 30;
    if (months < 24) return words(months, "month", "months");
    return words(d / 365, "year", "years");
}

std::string format_count(std::uint64_t count) {
    std::string digits = std::to_string(count);
    std::string out;
    // lead is how many digits come before the first comma. For 12345, lead is 2, so at i = 2 the
    // test (2 + 3 - 2) % 3 is 0 and a comma goes in: 12,345. When lead is 0, i = 0 is skipped, so
    // no comma starts the text.
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i + 3 - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string count_of(std::uint64_t count, std::string_view one, std::string_view many) {
    return format_count(count) + " " + std::string(count == 1 ? one : many);
}

Expected<std::uint64_t, std::string> parse_size(std::string_view text) {
    const std::string given(text);
    // Digits and dots form the number, and whatever follows is the unit, read without regard to
    // case.
    std::size_t i = 0;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    std::string number(text.substr(0, i));
    std::string unit(text.substr(i));
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A lone B is kept, since it already means bytes.
    if (!unit.empty() && unit.back() == 'B' && unit != "B") unit.pop_back();  // "MB" as "M"
    if (unit.size() == 2 && unit.back() == 'I') unit.pop_back();              // "Mi" as "M"
    static constexpr std::string_view kUnits = "KMGT";
    int power = 0;
    if (unit.empty() || unit == "B") {
        power = 0;
    } else if (unit.size() == 1 && kUnits.find(unit[0]) != std::string_view::npos) {
        // K is 1024 to the power 1, M to 2, G to 3 and T to 4.
        power = static_cast<int>(kUnits.find(unit[0])) + 1;
    } else {
        return fail("not a size: " + given + " (e.g. 500M, 1.5G, 2048)");
    }
    // The number fails when it is empty, a lone dot, or has two dots. -5M has no leading digit, so
    // its number is empty.
    if (number.empty() || number == "." || number.find('.') != number.rfind('.'))
        return fail("not a size: " + given + " (e.g. 500M, 1.5G, 2048)");
    const double value = std::stod(number) * std::pow(1024.0, power);
    // Nothing at or above 2^64 - 1 fits in a uint64, e.g. 99999999999T.
    if (value >= 18446744073709551615.0) return fail("size too large: " + given);
    // The result is rounded to the nearest byte, so 1.5G is exactly 1610612736.
    return static_cast<std::uint64_t>(std::llround(value));
}

Expected<std::uint64_t, std::string> parse_days(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.back() == 'd' || digits.back() == 'D')) digits.remove_suffix(1);
    // At most six digits are allowed, so days stay at or under 999999 and the sum below cannot
    // overflow.
    if (digits.empty() || digits.size() > 6)
        return fail("not a number of days: " + std::string(text) + " (e.g. 90 or 90d)");
    std::uint64_t days = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return fail("not a number of days: " + std::string(text) + " (e.g. 90 or 90d)");
        days = days * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return days;
}

Table::Table(std::vector<std::string> headings, std::vector<Align> aligns)
    : headings_(std::move(headings)), aligns_(std::move(aligns)) {
    // resize leaves exactly one alignment per heading, Left for any that were not given.
    aligns_.resize(headings_.size(), Align::Left);
}

void Table::add(std::vector<std::string> cells) {
    // A short row gets empty cells, and a long row loses its extra cells.
    cells.resize(headings_.size());
    rows_.push_back(std::move(cells));
}

std::string Table::render() const {
    // Two passes: first the widest cell of each column, headings included, then each line padded
    // to those widths.
    std::vector<std::size_t> widths(headings_.size(), 0);
    auto measure = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], width(cells[c]));
    };
    measure(headings_);
    for (const auto& row : rows_) measure(row);
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // last marks the final column. It gets no right padding when left aligned and no
            // separator after it. Trailing spaces are stripped afterwards, so a row ending in
            // empty cells ends at its last text.
            const bool last = c + 1 == cells.size();
            const std::string pad(widths[c] - width(cells[c]), ' ');
            if (aligns_[c] == Align::Right)
                text += pad + cells[c];
            else
                text += last ? cells[c] : cells[c] + pad;
            if (!last) text += "  ";
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    line(headings_);
    for (const auto& row : rows_) line(row);
    return out;
}

}  // namespace dw::cli
