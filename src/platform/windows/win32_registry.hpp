// The registry through the Win32 API (advapi32). Windows only.
#pragma once

#include "platform/registry.hpp"

namespace dw {

// Holds no state of its own. Each call returns a new key object that owns its handle.
class Win32Registry final : public Registry {
public:
    // By default the view is Native, so no WOW64 bit is added to the access mask.
    Expected<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryHive hive, std::u16string_view path,
                                                                   RegistryAccess access,
                                                                   RegistryView view = RegistryView::Native) override;
    // Succeeds whether the key already existed or was newly created.
    Expected<std::unique_ptr<RegistryKey>, RegistryError> create_key(
        RegistryHive hive, std::u16string_view path, RegistryAccess access,
        RegistryView view = RegistryView::Native) override;
};

}  // namespace dw
