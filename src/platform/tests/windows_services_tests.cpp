// The Windows services against the real system (under Wine in CI): known folders, the
// temporary folder, the environment, the registry, launch at login, the Recycle Bin and the link
// opener's refusals.
#include <gtest/gtest.h>

#include <windows.h>

#include "fs/path_query.hpp"
#include "platform/windows/shell_known_folders.hpp"
#include "platform/windows/shell_link_opener.hpp"
#include "platform/windows/shell_recycle_bin.hpp"
#include "platform/windows/win32_registry.hpp"
#include "platform/windows/windows_services.hpp"
#include "run_key_checks.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace fs = std::filesystem;

// Four folders must be found as absolute paths, while Cache, SharedTemp and CrashReports have no
// Windows counterpart and report nothing.
TEST(ShellKnownFolders, FindsTheUsersFoldersAndNothingForLinuxOnlyOnes) {
    ShellKnownFolders folders;
    for (const auto which : {KnownFolder::Profile, KnownFolder::RoamingAppData, KnownFolder::LocalAppData,
                             KnownFolder::Downloads}) {
        auto found = folders.find(which);
        ASSERT_TRUE(found.has_value()) << static_cast<int>(which);
        EXPECT_TRUE(found->is_absolute());
    }
    // Only LocalAppData is checked to exist on disk.
    EXPECT_TRUE(dw::fs::is_existing_directory(*folders.find(KnownFolder::LocalAppData)));
    // The application-data folders live in the profile.
    const auto profile = folders.find(KnownFolder::Profile)->native();
    // rfind with a start of 0 only looks at position 0, so a result of 0 means the profile text is
    // a prefix: for example, C:\Users\ann is a prefix of C:\Users\ann\AppData\Local.
    EXPECT_EQ(folders.find(KnownFolder::LocalAppData)->native().rfind(profile, 0), 0u);
    for (const auto which : {KnownFolder::Cache, KnownFolder::SharedTemp, KnownFolder::CrashReports}) {
        EXPECT_FALSE(folders.find(which).has_value());
    }
    const fs::path temp = folders.temp_dir();
    EXPECT_TRUE(temp.is_absolute());
    // The temporary folder is returned without a trailing backslash.
    EXPECT_NE(temp.native().back(), L'\\');
    EXPECT_TRUE(dw::fs::is_existing_directory(temp));
}

TEST(ProcessEnvironment, ReadsVariablesAsUnicodeAndTellsEmptyFromUnset) {
    // The value is set through the wide API. get returns UTF-8, so U+00E9 comes back as the two
    // bytes C3 A9 and each of the other two characters as three bytes.
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUSTWICK_TEST_VALUE", L"caf\u00e9 \u65e5\u672c"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUSTWICK_TEST_EMPTY", L""));
    ProcessEnvironment env;
    EXPECT_EQ(env.get("DUSTWICK_TEST_VALUE"), "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    // A variable set to empty is present with "", non_empty still reports nothing for it, and an
    // unset variable gives nullopt.
    EXPECT_EQ(env.get("DUSTWICK_TEST_EMPTY"), "");
    EXPECT_FALSE(env.non_empty("DUSTWICK_TEST_EMPTY").has_value());
    EXPECT_FALSE(env.get("DUSTWICK_TEST_UNSET").has_value());
    EXPECT_TRUE(env.get("WINDIR").has_value());
    // A 5000-unit value, far longer than MAX_PATH, must come back whole.
    const std::string long_value(5000, 'x');
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUSTWICK_TEST_LONG", std::wstring(5000, L'x').c_str()));
    EXPECT_EQ(env.get("DUSTWICK_TEST_LONG"), long_value);
}

TEST(ProcessEnvironment, ExpandsAsTheSystemDoes) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"DUSTWICK_TEST_DIR", L"C:\\Program Files\\caf\u00e9"));
    ProcessEnvironment env;
    // Names compare without regard to case; an unset one stays as written.
    EXPECT_EQ(env.expand("%dustwick_test_dir%\\u.exe /S %DUSTWICK_TEST_UNSET%"),
              "C:\\Program Files\\caf\xC3\xA9\\u.exe /S %DUSTWICK_TEST_UNSET%");
    // Text of 40000 characters that has no variables comes back unchanged and whole.
    const std::string long_text(40000, 'x');
    EXPECT_EQ(env.expand(long_text), long_text);
}

// The real registry of the running system (Wine's in CI), in a key of the test's own.
TEST(Win32Registry, WritesReadsEnumeratesAndDeletesValues) {
    // The real registry is used, so the test writes under a key of its own in the current user's
    // hive.
    Win32Registry registry;
    const std::u16string path = u"SOFTWARE\\DustwickTests\\Registry";
    auto key = registry.create_key(RegistryHive::CurrentUser, path, RegistryAccess::All);
    ASSERT_TRUE(key.has_value()) << key.error().text;
    ASSERT_TRUE((*key)->set_string(u"Text", u"caf\u00e9").has_value());
    ASSERT_TRUE((*key)->set_binary(u"Bytes", {1, 2, 3}).has_value());
    auto text = (*key)->query_value(u"Text");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->type, static_cast<std::uint32_t>(RegistryType::Sz));
    // String data is stored as little-endian UTF-16 with a terminating NUL, the same layout
    // utf16_bytes builds.
    EXPECT_EQ(text->data, dw::testing::utf16_bytes(u"caf\u00e9"));
    auto bytes = (*key)->query_value(u"Bytes");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->type, static_cast<std::uint32_t>(RegistryType::Binary));
    EXPECT_EQ(bytes->data, (std::vector<std::uint8_t>{1, 2, 3}));
    // The key holds two values, at indices 0 and 1, and either one fits in 64 units.
    auto first = (*key)->enum_value(0, 64, 64);
    ASSERT_TRUE(first.has_value());
    // A data capacity of 1 holds neither value, since Text takes 10 bytes and Bytes takes 3, so
    // the call reports MoreData instead of returning part of the data.
    auto tight = (*key)->enum_value(0, 64, 1);
    ASSERT_FALSE(tight.has_value());
    EXPECT_EQ(tight.error().status, RegistryStatus::MoreData);
    // Index 2 is one past the two values.
    EXPECT_EQ((*key)->enum_value(2, 64, 64).error().status, RegistryStatus::NoMoreItems);
    ASSERT_TRUE((*key)->delete_value(u"Text").has_value());
    EXPECT_EQ((*key)->query_value(u"Text").error().status, RegistryStatus::NotFound);
    // Deleting a value that is already gone reports NotFound, not success.
    EXPECT_EQ((*key)->delete_value(u"Text").error().status, RegistryStatus::NotFound);
    // Opening a missing key for reading reports NotFound and creates nothing.
    EXPECT_EQ(registry.open_key(RegistryHive::CurrentUser, u"SOFTWARE\\DustwickTests\\Missing", RegistryAccess::Read)
                  .error()
                  .status,
              RegistryStatus::NotFound);
}

TEST(RunKeyAutostart, RegistersTheProgramInTheRealRunKey) {
    Win32Registry registry;
    // This creates the approval key first, so the real system's Run and approval keys go through
    // the full enable, enable, disable, disable sequence.
    dw::testing::check_run_key_round_trip(registry, fs::path(L"C:\\Program Files\\Dust wick\\dustwick.exe"),
                                          u"C:\\Program Files\\Dust wick\\dustwick.exe ", true);
    // current_executable must also name this test program as a non-empty path ending in .exe.
    EXPECT_FALSE(current_executable().empty());
    EXPECT_EQ(current_executable().extension(), ".exe");
}

// Wine has no IFileOperation (every method answers E_NOTIMPL), so this runs the fallback there.
TEST(ShellRecycleBin, MovesFilesAndFoldersAwayAndFailsForWhatIsNotThere) {
    dw::testing::TempTree tree;
    const auto file = tree.file("to-bin.txt", 10);
    tree.file("folder/inside.txt", 20);
    ShellRecycleBin bin;
    ASSERT_TRUE(bin.move_to_trash(file).has_value());
    // The file is gone from its folder after the move.
    EXPECT_FALSE(fs::exists(file));
    auto canonical = dw::fs::canonical_path(tree / "folder");
    ASSERT_TRUE(canonical.has_value());
    ASSERT_TRUE(bin.move_to_trash(*canonical).has_value());  // the "\\?\" form the clean passes
    EXPECT_FALSE(fs::exists(tree / "folder"));
    // A path that never existed makes the move fail.
    EXPECT_FALSE(bin.move_to_trash(tree / "never-there.txt").has_value());
}

TEST(ShellLinkOpener, OpensOnlyWebAddresses) {
    for (const char* web : {"https://example.com/help", "HTTP://example.com", "http://127.0.0.1:8/x"}) {
        EXPECT_TRUE(is_web_address(web)) << web;
    }
    // A file path, a file: or mailto: address, a bare name, empty text and https: without // are
    // all refused.
    for (const char* other : {"C:\\Windows\\notepad.exe", "file:///C:/x", "notepad", "", "mailto:a@b", "https:x"}) {
        EXPECT_FALSE(is_web_address(other)) << other;
    }
    ShellLinkOpener links;
    auto refused = links.open_url("C:\\Windows\\System32\\calc.exe");
    ASSERT_FALSE(refused.has_value());
    // The refusal message names the refused text, and nothing is opened.
    EXPECT_EQ(refused.error(), "Only web addresses can be opened: C:\\Windows\\System32\\calc.exe");
}

}  // namespace
}  // namespace dw
