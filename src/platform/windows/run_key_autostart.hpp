// Launch at login on Windows: the current user's Run key names the program, and the key the
// system's startup settings keep marks it enabled. Written on the Registry interface, so it is
// built and tested on every platform over the in-memory registry.
#pragma once

#include <filesystem>

#include "platform/autostart.hpp"
#include "platform/registry.hpp"

namespace dw {

// HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run and its approval twin.
inline constexpr std::u16string_view kRunKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::u16string_view kStartupApprovedRunKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::u16string_view kRunValueName = u"Dustwick";

class RunKeyAutostart final : public Autostart {
public:
    RunKeyAutostart(Registry& registry, std::filesystem::path executable)
        : registry_(registry), executable_(std::move(executable)) {}

    // The Run value (REG_SZ, the executable's full path and one space), then, where the approval
    // key can be opened for writing, its 12-byte "enabled" mark. Only the Run value's failure fails.
    Expected<void, std::string> enable() override;
    // Deletes the Run value only; fails when there is none.
    Expected<void, std::string> disable() override;

private:
    Registry& registry_;
    std::filesystem::path executable_;
};

}  // namespace dw
