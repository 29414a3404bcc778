/*
 * Runs the shared Run-key round trip over the in-memory registry, with and without a
 * startup-approval key, and checks that a Run key that refuses writes makes enable fail with the
 * registry's own error text and leaves no approval mark.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_registry.hpp"
#include "run_key_checks.hpp"

namespace dw {
namespace {

TEST(RunKeyAutostart, WritesThePathAndOneSpaceAndMarksItApprovedWhereTheSystemKeepsMarks) {
    for (const bool approval_key : {true, false}) {
        FakeRegistry registry;
        // The expected data is the path as written, with no quotes even though it has spaces, then
        // a single space.
        dw::testing::check_run_key_round_trip(registry, std::filesystem::path(u8"C:/Program Files/Dust wick/dustwick.exe"),
                                              u"C:/Program Files/Dust wick/dustwick.exe ", approval_key);
    }
}

TEST(RunKeyAutostart, FailsWithTheRegistrysTextWhenTheRunKeyCannotBeWritten) {
    FakeRegistry registry;
    registry.break_writes(RegistryHive::CurrentUser, kRunKey);
    RunKeyAutostart autostart(registry, "C:/dustwick.exe");
    auto enabled = autostart.enable();
    ASSERT_FALSE(enabled.has_value());
    EXPECT_EQ(enabled.error(), RegistryError::access_denied().text);
    EXPECT_FALSE(dw::testing::read_value(registry, kStartupApprovedRunKey, kRunValueName).has_value());
}

}  // namespace
}  // namespace dw
