// Launch at login through the Run key, checked through the Registry interface alone, so the same
// checks run over the in-memory registry everywhere and over the real one on Windows.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/run_key_autostart.hpp"

namespace dw::testing {

inline std::optional<RegistryValue> read_value(Registry& registry, std::u16string_view key, std::u16string_view name) {
    auto opened = registry.open_key(RegistryHive::CurrentUser, key, RegistryAccess::Read);
    if (!opened) return std::nullopt;
    auto value = (*opened)->query_value(name);
    if (!value) return std::nullopt;
    return *value;
}

inline std::vector<std::uint8_t> utf16_bytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Registers, registers again, unregisters, and unregisters once more. With `approval_key` the
// system's startup-approval key exists beforehand and must get the "enabled" mark.
inline void check_run_key_round_trip(Registry& registry, const std::filesystem::path& executable,
                                     std::u16string_view expected_data, bool approval_key) {
    if (approval_key) {
        ASSERT_TRUE(registry.create_key(RegistryHive::CurrentUser, kStartupApprovedRunKey, RegistryAccess::All));
    }
    RunKeyAutostart autostart(registry, executable);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(autostart.enable().has_value()) << round;
        auto run = read_value(registry, kRunKey, kRunValueName);
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->type, static_cast<std::uint32_t>(RegistryType::Sz));
        EXPECT_EQ(run->data, utf16_bytes(expected_data));
        auto approved = read_value(registry, kStartupApprovedRunKey, kRunValueName);
        EXPECT_EQ(approved.has_value(), approval_key);
        if (approved) {
            EXPECT_EQ(approved->type, static_cast<std::uint32_t>(RegistryType::Binary));
            EXPECT_EQ(approved->data, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
    }
    ASSERT_TRUE(autostart.disable().has_value());
    EXPECT_FALSE(read_value(registry, kRunKey, kRunValueName).has_value());
    // Switching off leaves the approval mark alone, and fails when there is nothing to remove.
    EXPECT_EQ(read_value(registry, kStartupApprovedRunKey, kRunValueName).has_value(), approval_key);
    EXPECT_FALSE(autostart.disable().has_value());
}

}  // namespace dw::testing
