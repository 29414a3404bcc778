// The user's preferences: the record, its JSON form and its decoding.
//
//   Settings                 the eight preferences with their defaults
//   settings_to_json         the record as JSON, keys in their fixed order
//   settings_file_text       the exact bytes of "settings.json"
//   Decoder<Settings>        decoding from a JSON value (the save command's argument: all or nothing)
//   SettingsReading          what a file's text gives, key by key
//   read_settings_text       decoding from file text, each key on its own
//   parse_settings_text      decoding from file text, strictly: the whole record exactly or nothing
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The defaults as they stand in for a settings file that exists but cannot be read: usage
// events off, since the user may have switched them off in the file we cannot read.
Settings settings_for_unreadable_file();

struct SettingsReading {
    Settings settings;
    // False when the text is not one JSON object: then nothing was read and `settings` is
    // settings_for_unreadable_file().
    bool is_object = false;
    // The keys that took a stand-in value: missing, given twice, or of the wrong type.
    std::vector<std::string_view> unread;
};

// Reads each key on its own, so one missing or bad key (an older version's file, a hand edit)
// costs only that key: it takes its default, except `telemetryEnabled`, which reads as false
// unless the file says true. Unknown keys are ignored; a byte-order mark is tolerated.
SettingsReading read_settings_text(std::string_view text);

// The record in `text`, or why it is not one: the text must be exactly one JSON object
// (whitespace around it allowed, no byte-order mark) with every key, of the right type, none
// given twice. What a save wrote is always such a text.
Expected<Settings, std::string> parse_settings_text(std::string_view text);

}  // namespace dw
