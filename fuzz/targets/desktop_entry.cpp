// Desktop entry files (autostart items, application entries) and the Exec values in them.
#include <cstdint>

#include "fuzz_check.hpp"
#include "systools/desktop_entry.hpp"

namespace {

// An absent field passes, while a present one must be unchanged by UTF-8 sanitizing.
void check_text(const std::optional<std::string>& text) {
    if (text) dw::fuzz::check(dw::fuzz::is_utf8(*text), "a field read from an entry is UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = dw::fuzz::as_text(data, size);
    auto fields = dw::read_desktop_entry(text);
    check_text(fields.name);
    check_text(fields.exec);
    check_text(fields.appimage_version);
    if (fields.exec) check_text(dw::desktop_exec_program(*fields.exec));
    (void)dw::desktop_exec_program(text);
    auto trimmed = dw::trim_white_space(text);
    // Trimming may only remove characters, so the result is never longer than the input.
    dw::fuzz::check(trimmed.size() <= text.size(), "trimming never grows a text");
    return 0;
}
