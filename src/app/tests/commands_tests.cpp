// The command table's own commands: cancel_scan, can_self_update, host_system.
#include <gtest/gtest.h>

#include "app/testing/test_app.hpp"

namespace dw {
namespace {

TEST(CancelScan, RepliesNullAndLeavesLaterScansAlone) {
    dw::testing::TestApp backend;
    auto out = backend.call("cancel_scan");
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->is_null());
    // A stop request reaches what was accepted before it, never a scan started afterwards.
    EXPECT_TRUE(backend.call("scan_junk").has_value());
    EXPECT_EQ(backend.call("Cancel_Scan").error(), "Command Cancel_Scan not found");
}

TEST(CanSelfUpdate, AnswersWhetherThisCopyMayBeReplacedFromHere) {
    dw::testing::TestApp backend;
    EXPECT_EQ(*backend.call("can_self_update"), Json(true));
    backend.installer.in_place = false;  // for example a copy a package manager installed
    EXPECT_EQ(*backend.call("can_self_update", Json{{"extra", 1}}), Json(false));
}

TEST(HostSystem, NamesTheSystemTheProgramWasBuiltFor) {
    dw::testing::TestApp backend;
#ifdef _WIN32
    EXPECT_EQ(*backend.call("host_system"), Json("windows"));
#else
    EXPECT_EQ(*backend.call("host_system"), Json("linux"));
#endif
}

}  // namespace
}  // namespace dw
