// The services of the system being built against the real system, the same cases on Linux and on
// Windows (under Wine): the set every shell builds, random bytes, atomic writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "platform/random.hpp"
#include "testing/temp_tree.hpp"
#ifdef _WIN32
#include "platform/windows/windows_services.hpp"
#else
#include "platform/linux/linux_services.hpp"
#endif

namespace dw {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
using SystemServices = WindowsServices;
constexpr bool kHasRegistry = true;
#else
using SystemServices = LinuxServices;
constexpr bool kHasRegistry = false;
#endif

// What a shell hands its commands: every service of the set, the shell's own notifier, and the
// registry only where the system has one.
TEST(ServiceSet, HandsOutEveryServiceItOwns) {
    SystemServices set(current_executable());
    FakeNotifier notifier;
    const Services s = set.services(&notifier);
    EXPECT_EQ(s.environment, &set.environment());
    EXPECT_EQ(s.folders, &set.folders());
    EXPECT_NE(s.autostart, nullptr);
    EXPECT_NE(s.links, nullptr);
    EXPECT_NE(s.recycle_bin, nullptr);
    EXPECT_NE(s.installer, nullptr);
    EXPECT_NE(s.launcher, nullptr);
    EXPECT_EQ(s.notifier, &notifier);
    EXPECT_EQ(s.registry != nullptr, kHasRegistry);
    EXPECT_EQ(set.services().notifier, nullptr);  // a shell without notifications
    // The set's own services, not copies: a second call hands out the same ones.
    EXPECT_EQ(set.services().recycle_bin, s.recycle_bin);
}

TEST(RandomSource, MakesFreshLowerCaseHex) {
    auto a = random_hex(16), b = random_hex(16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

TEST(AtomicFile, ReplacesTheWholeFileOrNothing) {
    dw::testing::TempTree dir;
    const auto target = dir / "f.json";
    ASSERT_TRUE(write_file_atomically(target, "first").has_value());
    ASSERT_TRUE(write_file_atomically(target, "second").has_value());
    EXPECT_EQ(dw::testing::read_file(target), "second");
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "f.json", "x").has_value());
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.root())) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace dw
