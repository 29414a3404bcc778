// The command table's own commands: cancel_scan, can_self_update, host_system.
#include <gtest/gtest.h>

#include "lib/app_state.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

// A fresh backend starts with the shared flag clear, so the second check proves that cancel_scan
// set it and answered with a JSON null rather than an error.
TEST(CancelScan, SetsTheSharedFlagAndRepliesNull) {
    dw::testing::TestBackend backend;
    ASSERT_FALSE(backend.app->state()->cancel_flag.load());
    auto out = backend.call("cancel_scan");
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->is_null());
    EXPECT_TRUE(backend.app->state()->cancel_flag.load());
    // Command names are matched exactly: a name that differs only in case is unknown, and the
    // error text quotes it as the caller spelled it.
    EXPECT_EQ(backend.call("Cancel_Scan").error(), "Command Cancel_Scan not found");
}

TEST(CanSelfUpdate, AnswersWhetherThisCopyMayBeReplacedFromHere) {
    dw::testing::TestBackend backend;
    EXPECT_EQ(*backend.call("can_self_update"), Json(true));
    // The answer follows the installer service alone; the extra argument in the next call neither
    // causes an error nor changes the answer.
    backend.installer.in_place = false;  // for example a copy a package manager installed
    EXPECT_EQ(*backend.call("can_self_update", Json{{"extra", 1}}), Json(false));
}

TEST(HostSystem, NamesTheSystemTheProgramWasBuiltFor) {
    dw::testing::TestBackend backend;
#ifdef _WIN32
    // The expected name is chosen at compile time by _WIN32, so each build checks only its own
    // system.
    EXPECT_EQ(*backend.call("host_system"), Json("windows"));
#else
    EXPECT_EQ(*backend.call("host_system"), Json("linux"));
#endif
}

}  // namespace
}  // namespace dw
