/*
 * Tests the Task Manager mark helpers: marks_switched_off judges a single value,
 * clear_switched_off_mark rewrites an off mark to kSwitchedOnMark in the registry, and
 * ApprovedMarks reads marks by name from one approved place.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_registry.hpp"
#include "systools/windows/startup_approved.hpp"

namespace dw {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr auto kBinary = static_cast<std::uint32_t>(RegistryType::Binary);
// Switched off by Task Manager: 3, then the time it happened as a FILETIME.
const Bytes kOff = {3, 0, 0, 0, 0x10, 0x2f, 0x6e, 0x52, 0xc3, 0x8a, 0xda, 0x01};

// Only binary marks count. An odd first byte (1, 3, 7) means off, an even one (2, 6) or empty data
// means on, and a DWORD holding 3 is ignored.
TEST(StartupApproved, AnOddFirstByteOfABinaryMarkSwitchesOff) {
    const std::pair<RegistryValue, bool> cases[] = {
        {{kBinary, kOff}, true},
        {{kBinary, {7, 0, 0, 0}}, true},
        {{kBinary, {1}}, true},
        {{kBinary, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, false},
        {{kBinary, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, false},
        {{kBinary, {}}, false},
        {{static_cast<std::uint32_t>(RegistryType::Dword), {3, 0, 0, 0}}, false},
    };
    // Prints the first byte, or -1 for empty data, to name the failing case.
    for (const auto& [mark, off] : cases) EXPECT_EQ(marks_switched_off(mark), off) << int(mark.data.empty() ? -1 : mark.data[0]);
}

TEST(StartupApproved, ClearingTouchesOnlyAMarkThatSwitchesOff) {
    FakeRegistry reg;
    const auto place = kApprovedUserRun;
    reg.set_value(place.hive, place.key, u"Off", kBinary, kOff);
    reg.set_value(place.hive, place.key, u"On", kBinary, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The name "off" reaches the mark "Off", so names match without regard to case. An on mark or
    // no mark at all still counts as success with nothing written.
    for (auto name : {u"off", u"On", u"Unmarked"}) ASSERT_TRUE(clear_switched_off_mark(reg, place, name)) << int(name[0]);
    EXPECT_EQ(reg.value(place.hive, place.key, u"Off")->data, kSwitchedOnMark);
    EXPECT_EQ(reg.value(place.hive, place.key, u"On")->data[0], 6);  // left as Task Manager wrote it
    EXPECT_FALSE(reg.value(place.hive, place.key, u"Unmarked"));
    EXPECT_FALSE(ApprovedMarks(&reg, place).switched_off(u"Off"));

    // No place for marks at all: nothing to clear.
    FakeRegistry empty;
    // Clearing succeeds without creating the approved key.
    EXPECT_TRUE(clear_switched_off_mark(empty, kApprovedStartupFolder, u"App.lnk"));
    EXPECT_FALSE(empty.has_key(kApprovedStartupFolder.hive, kApprovedStartupFolder.key));

    reg.set_value(place.hive, place.key, u"Off", kBinary, kOff);
    // A refused write is reported as AccessDenied, and the mark still says off.
    reg.break_writes(place.hive, place.key);
    EXPECT_EQ(clear_switched_off_mark(reg, place, u"Off").error().status, RegistryStatus::AccessDenied);
    EXPECT_TRUE(ApprovedMarks(&reg, place).switched_off(u"Off"));
}

}  // namespace
}  // namespace dw
