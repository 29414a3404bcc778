// The settings file's readers: any bytes give a record or a reason (strict), or a record with
// the keys that took stand-ins (key by key); a record read from a file is written back as a
// file that reads the same, and the two readers agree on every file the strict one accepts.
#include <algorithm>
#include <cstdint>

#include "fuzz_check.hpp"
#include "settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = dw::fuzz::as_text(data, size);
    const auto reading = dw::read_settings_text(text);
    if (!reading.is_object)
        dw::fuzz::check(reading.settings == dw::settings_for_unreadable_file() && reading.unread.size() == 8,
                        "a file that is not an object gives the stand-ins for every key");
    const bool switch_unread =
        std::find(reading.unread.begin(), reading.unread.end(), "telemetryEnabled") != reading.unread.end();
    dw::fuzz::check(!switch_unread || !reading.settings.telemetry_enabled, "an unread usage switch never reads as on");
    const auto back = dw::read_settings_text(dw::settings_file_text(reading.settings));
    dw::fuzz::check(back.is_object && back.unread.empty() && back.settings == reading.settings,
                    "a record read key by key is saved as a file that reads the same");

    auto parsed = dw::parse_settings_text(text);
    if (!parsed) {
        dw::fuzz::check(!parsed.error().empty(), "a refused settings file has a reason");
        return 0;
    }
    dw::fuzz::check(reading.unread.empty() && reading.settings == *parsed,
                    "the key-by-key reader reads a whole record as the strict one does");
    auto again = dw::parse_settings_text(dw::settings_file_text(*parsed));
    dw::fuzz::check(again && *again == *parsed, "a saved settings file reads back the same");
    return 0;
}
