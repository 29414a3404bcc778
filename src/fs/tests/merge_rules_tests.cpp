// Which ways of storing a pair once the facts allow, and the reason shown when none does.
#include <gtest/gtest.h>

#include "fs/merge.hpp"

namespace {

using dw::fs::MergeFacts;

TEST(MergeRules, MethodsAndReasonFollowTheFacts) {
    struct Case {
        const char* name;
        MergeFacts facts;
        bool shared_blocks;
        bool hard_links;
        std::string_view reason;
    };
    // Fields: same_device, same_file, read_only, copy_writable, cloning, links.
    const Case cases[] = {
        {"cloning file system", {true, false, false, true, true, true}, true, true, ""},
        {"links only", {true, false, false, true, false, true}, false, true, ""},
        {"cloning without links", {true, false, false, true, true, false}, true, false, ""},
        {"neither", {true, false, false, true, false, false}, false, false, dw::fs::kReasonNoMethod},
        {"other device", {false, false, false, true, true, true}, false, false, dw::fs::kReasonDifferentDevices},
        {"read-only", {true, false, true, false, true, true}, false, false, dw::fs::kReasonReadOnly},
        {"not writable", {true, false, false, false, true, true}, false, false, dw::fs::kReasonNotWritable},
        {"already one file", {true, true, false, true, true, true}, false, false, dw::fs::kReasonSameFile},
        // What no setting changes is named before what one could.
        {"other device and read-only",
         {false, false, true, false, false, false},
         false,
         false,
         dw::fs::kReasonDifferentDevices},
        {"neither and read-only", {true, false, true, true, false, false}, false, false, dw::fs::kReasonNoMethod},
    };
    for (const auto& c : cases) {
        const auto s = dw::fs::methods_for(c.facts);
        EXPECT_EQ(s.shared_blocks, c.shared_blocks) << c.name;
        EXPECT_EQ(s.hard_links, c.hard_links) << c.name;
        EXPECT_EQ(s.reason, c.reason) << c.name;
    }
}

}  // namespace
