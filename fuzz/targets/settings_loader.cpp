// The settings file's reader: any bytes give a record or a reason, and a record read from a
// file is written back as a file that reads the same.
#include <cstdint>

#include "fuzz_check.hpp"
#include "settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = dw::parse_settings_text(dw::fuzz::as_text(data, size));
    if (!parsed) {
        dw::fuzz::check(!parsed.error().empty(), "a refused settings file has a reason");
        return 0;
    }
    auto again = dw::parse_settings_text(dw::settings_file_text(*parsed));
    dw::fuzz::check(again && *again == *parsed, "a saved settings file reads back the same");
    return 0;
}
