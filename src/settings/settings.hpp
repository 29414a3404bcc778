// The user's preferences: the record, its JSON form and its strict decoding.
//
//   Settings                 the eight preferences with their defaults
//   settings_to_json         the record as JSON, keys in their fixed order
//   settings_file_text       the exact bytes of "settings.json"
//   Decoder<Settings>        decoding from a JSON value (the save command's argument)
//   parse_settings_text      decoding from file text (strict: BOM, duplicates, trailing text)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/arg_decoder.hpp"
#include "bridge/json.hpp"
#include "common/result.hpp"

namespace dw {

struct Settings {
    bool schedule_enabled = false;
    std::uint64_t interval_hours = 168;
    std::uint64_t threshold_bytes = 2147483648ULL;
    bool launch_at_login = false;
    bool minimise_to_tray = true;
    std::string default_clean_mode = "trash";
    bool telemetry_enabled = true;
    bool auto_check_updates = true;

    bool operator==(const Settings&) const = default;
};

Json settings_to_json(const Settings& s);

// Two-space indentation, one key per line, no newline after the closing brace.
std::string settings_file_text(const Settings& s);

template <>
struct Decoder<Settings> {
    static constexpr std::string_view wanted = "struct Settings";
    static Expected<Settings, std::string> decode(const Json& v);
};

// The record in `text`, or why it is not one: the text must be exactly one JSON object
// (whitespace around it allowed, no byte-order mark) with no key given twice.
Expected<Settings, std::string> parse_settings_text(std::string_view text);

}  // namespace dw
