// Property lists (XML and binary) as startup items.
#include <cstdint>

#include "fuzz_check.hpp"
#include "systools/property_list.hpp"

// Feeds any bytes to the startup property-list reader; for an item it accepts, the command and any
// label present must be valid UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto item = dw::read_startup_property_list(dw::fuzz::as_text(data, size));
    if (!item) return 0;
    if (item->label) dw::fuzz::check(dw::fuzz::is_utf8(*item->label), "a label is UTF-8");
    dw::fuzz::check(dw::fuzz::is_utf8(item->command), "a command is UTF-8");
    return 0;
}
