/*
 * Tests the Windows front end's pure rules against fakes: quoting Edge's command line, finding
 * msedge.exe through the registry's App Paths entries, and expanding environment variables. It
 * also covers the tray menu's actions, what closing the window does, cutting balloon texts and
 * drawing the app icon. The Edge lookup fixture stands for the file system with a set of paths
 * that exist.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fs/utf16.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_registry.hpp"
#include "platform/windows/balloon_text.hpp"
#include "shell/tray_entries.hpp"
#include "shell/windows/app_icon_pixels.hpp"
#include "shell/windows/edge_launch.hpp"
#include "shell/windows/front_end_rules.hpp"

namespace dw::winshell {
namespace {

std::string utf8(const std::u16string& units) { return fs::utf16::to_utf8(units); }
std::u16string units(const std::string& text) { return fs::utf16::from_utf8(text); }

// Quoting applies only to an empty argument or one with a space or tab. Inside quotes, backslashes
// are doubled only where a quote follows them, the closing quote included, and each quote inside
// is escaped.
TEST(EdgeCommandLine, ArgumentsAreQuotedAsCommandLineToArgvReadsThem) {
    struct Case {
        std::string argument, quoted;
    } cases[] = {
        {"--no-first-run", "--no-first-run"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {R"(C:\Users\Ann Lee\AppData\)", R"("C:\Users\Ann Lee\AppData\\")"},  // doubled before the closing quote
        {R"(C:\no\spaces\)", R"(C:\no\spaces\)"},                              // not quoted: left alone
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\b c)", R"("a\\b c")"},  // backslashes not before a quote stay single
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(quote_argument(units(c.argument))), c.quoted) << c.argument;
}

TEST(EdgeCommandLine, AppModeOnTheProgramsOwnProfile) {
    auto line = edge_command_line(u"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                  u"http://127.0.0.1:50123/#token=0f3a&host=window",
                                  u"C:\\Users\\Ann Lee\\AppData\\Roaming\\Dustwick\\edge-profile");
    // The executable and the user-data-dir argument contain spaces, so each is quoted whole, flag
    // and all. The address has none and stays bare.
    EXPECT_EQ(utf8(line),
              R"("C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe" )"
              R"(--app=http://127.0.0.1:50123/#token=0f3a&host=window )"
              R"("--user-data-dir=C:\Users\Ann Lee\AppData\Roaming\Dustwick\edge-profile" )"
              R"(--no-first-run --no-default-browser-check)");
}

constexpr std::u16string_view kMachineEdge = u"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
constexpr std::u16string_view kUserEdge = u"C:\\Users\\ann\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe";

struct EdgeLookup : ::testing::Test {
    FakeRegistry registry;
    FakeEnvironment env{{"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local"}};
    std::set<std::u16string> files{std::u16string(kMachineEdge), std::u16string(kUserEdge)};

    // Asks find_edge with the fake registry and environment, treating only the paths in `files` as
    // existing.
    std::optional<std::string> found() {
        auto edge = find_edge(registry, env, [this](const std::u16string& p) { return files.count(p) > 0; });
        if (!edge) return std::nullopt;
        return utf8(*edge);
    }
    void set(RegistryHive hive, std::u16string_view text, RegistryType type = RegistryType::Sz,
             RegistryView view = RegistryView::Native) {
        std::u16string path(kEdgeAppPathsKey);
        if (view == RegistryView::Force32) path.insert(std::u16string(u"SOFTWARE\\").size(), u"WOW6432Node\\");
        registry.set_sz(hive, path, u"", text, type);
    }
};

TEST_F(EdgeLookup, TheUsersEntryComesBeforeTheMachines) {
    EXPECT_EQ(found(), std::nullopt);
    set(RegistryHive::LocalMachine, kMachineEdge);
    EXPECT_EQ(found(), utf8(std::u16string(kMachineEdge)));
    set(RegistryHive::CurrentUser, kUserEdge);
    EXPECT_EQ(found(), utf8(std::u16string(kUserEdge)));
}

// A current-user entry pointing at a file not in `files` is skipped in favour of the machine's.
// With no file existing at all, nothing is found.
TEST_F(EdgeLookup, AnEntryWhoseFileIsGoneGivesWayToTheNext) {
    set(RegistryHive::CurrentUser, u"C:\\Old\\msedge.exe");
    set(RegistryHive::LocalMachine, kMachineEdge);
    EXPECT_EQ(found(), utf8(std::u16string(kMachineEdge)));
    files.clear();
    EXPECT_EQ(found(), std::nullopt);
}

TEST_F(EdgeLookup, TheMachines32BitViewIsLookedAtToo) {
    set(RegistryHive::LocalMachine, kMachineEdge, RegistryType::Sz, RegistryView::Force32);
    EXPECT_EQ(found(), utf8(std::u16string(kMachineEdge)));
}

TEST_F(EdgeLookup, ValuesAreTrimmedExpandedAndCheckedForAnAbsolutePath) {
    struct Case {
        std::u16string value;
        RegistryType type;
        bool found_user_edge;
    } cases[] = {
        {u"  \"" + std::u16string(kUserEdge) + u"\"  ", RegistryType::Sz, true},
        {u"%LOCALAPPDATA%\\Microsoft\\Edge\\Application\\msedge.exe", RegistryType::ExpandSz, true},
        {u"%LOCALAPPDATA%\\Microsoft\\Edge\\Application\\msedge.exe", RegistryType::Sz, false},  // not expanded
        {u"msedge.exe", RegistryType::Sz, false},                                                // relative
        {std::u16string(kUserEdge), RegistryType::Binary, false},
    };
    // Each case overwrites the same current-user entry, and no machine entry is set, so a rejected
    // value means nothing is found.
    for (const auto& c : cases) {
        set(RegistryHive::CurrentUser, c.value, c.type);
        EXPECT_EQ(found().has_value(), c.found_user_edge) << utf8(c.value);
    }
}

// Unknown names are left as written, and the closing percent sign of an unknown name can open the
// next name. In %NOPE%PATH%, the text %NOPE stays and %PATH% becomes p.
TEST(ExpandVariables, AsTheSystemExpandsThem) {
    FakeEnvironment env{{"A", "alpha"}, {"PATH", "p"}};
    struct Case {
        std::string text, expanded;
    } cases[] = {
        {"%A%\\x", "alpha\\x"}, {"%NOPE%\\x", "%NOPE%\\x"}, {"%NOPE%PATH%", "%NOPEp"},
        {"50% off", "50% off"}, {"%%", "%%"},                {"%A%%A%", "alphaalpha"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(expand_variables(units(c.text), env)), c.expanded) << c.text;
}

// Only entries with a non-empty id have an action; an id that no entry has, or the empty id, gives
// None.
TEST(TrayMenu, EveryEntryLeadsToItsAction) {
    std::vector<TrayAction> actions;
    for (const TrayEntry& entry : kTrayEntries)
        if (!entry.id.empty()) actions.push_back(tray_action(entry.id));
    EXPECT_EQ(actions, (std::vector<TrayAction>{TrayAction::ShowWindow, TrayAction::ShowAndScan, TrayAction::Quit}));
    EXPECT_EQ(tray_action("main"), TrayAction::None);
    EXPECT_EQ(tray_action(""), TrayAction::None);
}

TEST(ClosingTheWindow, StaysInTheTrayOnlyWithMinimiseToTray) {
    EXPECT_EQ(after_window_closed(true), AfterClose::StayInTray);
    EXPECT_EQ(after_window_closed(false), AfterClose::Quit);
}

TEST(BalloonText, LongTextIsCutWithAnEllipsisAndNeverInsideASurrogatePair) {
    EXPECT_EQ(fit_units(u"Clutter is building up", kBalloonTitleUnits), u"Clutter is building up");
    // The limit counts the terminating NUL, so 5 units hold 4 characters. A cut text keeps 3 units
    // and then the ellipsis.
    EXPECT_EQ(fit_units(u"abcd", 5), u"abcd");        // fits with its NUL
    EXPECT_EQ(fit_units(u"abcde", 5), u"abc\u2026");  // would not
    EXPECT_EQ(fit_units(u"ab\U0001F600", 5), u"ab\U0001F600");
    // ab plus the pair plus x is 5 units, one too many. Keeping 3 units would split the pair, so
    // the pair goes whole and only ab stays before the ellipsis.
    EXPECT_EQ(fit_units(u"ab\U0001F600x", 5), u"ab\u2026");  // the pair goes whole
    EXPECT_EQ(fit_units(u"abc\U0001F600", 5), u"abc\u2026");
    EXPECT_EQ(fit_units(u"abc", 0), u"");
}

TEST(AppIcon, GreenRoundedSquareWithTheWhiteMark) {
    // Pixels are row-major, y * size + x, with alpha in the top byte; size 0 gives no pixels.
    EXPECT_TRUE(app_icon_pixels(0).empty());
    auto pixels = app_icon_pixels(32);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    auto at = [&](int x, int y) { return pixels[y * 32 + x]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u) << "the rounded corner is transparent";
    EXPECT_EQ(at(13, 11), 0xFF5AAA50u) << "inside the left loop";
    EXPECT_EQ(at(16, 20), 0xFFFFFFFFu) << "the star";
    EXPECT_EQ(at(16, 27), 0xFFFFFFFFu) << "the bottom of the arc";
    EXPECT_EQ(at(5, 16), 0xFF5AAA50u) << "beside the mark";
}

}  // namespace
}  // namespace dw::winshell
