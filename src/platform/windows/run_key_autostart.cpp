#include "platform/windows/run_key_autostart.hpp"

#include <vector>

#include "fs/path_text.hpp"
#include "fs/utf16.hpp"

namespace dw {

Expected<void, std::string> RunKeyAutostart::enable() {
    auto run = registry_.create_key(RegistryHive::CurrentUser, kRunKey, RegistryAccess::SetValue);
    if (!run) return fail(run.error().text);
    // The path as it is, then one space: no quotes and no arguments, as the system's own
    // entries for this value are read.
    const std::u16string data = dw::fs::utf16::from_utf8(dw::fs::path_to_text(executable_)) + u" ";
    if (auto written = (*run)->set_string(kRunValueName, data); !written) return fail(written.error().text);
    // The mark the system's startup settings read: 02 followed by eleven zero bytes is "enabled".
    // An older system without the key simply starts what the Run key names.
    if (auto approved = registry_.open_key(RegistryHive::CurrentUser, kStartupApprovedRunKey, RegistryAccess::SetValue)) {
        std::vector<std::uint8_t> enabled(12, 0);
        enabled[0] = 2;
        (void)(*approved)->set_binary(kRunValueName, enabled);
    }
    return {};
}

Expected<void, std::string> RunKeyAutostart::disable() {
    auto run = registry_.open_key(RegistryHive::CurrentUser, kRunKey, RegistryAccess::SetValue);
    if (!run) return fail(run.error().text);
    if (auto removed = (*run)->delete_value(kRunValueName); !removed) return fail(removed.error().text);
    return {};
}

}  // namespace dw
