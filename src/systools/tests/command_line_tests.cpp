/*
 * Tests split_command_line, which turns a stored uninstall string into a program path and its
 * argument text, against an imagined machine. probe plays the system's program lookup using
 * kPrograms, and kEnvironment supplies the only variables that exist. Each case checks both parts
 * of a successful split, or the exact error text the user is given.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/fake/fake_environment.hpp"
#include "systools/command_line.hpp"

namespace dw {
namespace {

// Programs that exist on the imagined machine, by every name the system would find them under.
const std::map<std::string, std::string> kPrograms = {
    {"MsiExec.exe", R"(C:\Windows\System32\msiexec.exe)"},
    {R"(C:\Program Files\Acme App\uninst.exe)", R"(C:\Program Files\Acme App\uninst.exe)"},
    {R"(C:\Program Files (x86)\Tool\unins000.exe)", R"(C:\Program Files (x86)\Tool\unins000.exe)"},
    {R"(C:\Tools\remove.exe)", R"(C:\Tools\remove.exe)"},
};

// Only the variables the commands below refer to; "%Unset%" stays as written.
const FakeEnvironment kEnvironment{{"ProgramFiles", R"(C:\Program Files)"}, {"SystemRoot", R"(C:\Windows)"}};

// The lookup is by exact text: a candidate matches only when it is spelled exactly as a key, so
// "msiexec.exe" in lower case would not be found.
std::optional<std::filesystem::path> probe(std::string_view candidate) {
    auto it = kPrograms.find(std::string(candidate));
    if (it == kPrograms.end()) return std::nullopt;
    return std::filesystem::path(it->second);
}

TEST(CommandLine, SplitsRealUninstallStrings) {
    struct Case {
        const char* text;
        const char* program;
        const char* arguments;
    };
    // Each case gives the stored string, the program it must resolve to and the argument text left
    // after it. Surrounding blanks are trimmed, as the second case shows.
    const Case cases[] = {
        {"MsiExec.exe /X{23170F69-40C1-2702-1900-000001000000}", R"(C:\Windows\System32\msiexec.exe)",
         "/X{23170F69-40C1-2702-1900-000001000000}"},
        {"  MsiExec.exe   /I{A1B2}  ", R"(C:\Windows\System32\msiexec.exe)", "/I{A1B2}"},
        {R"("C:\Program Files\Acme App\uninst.exe" /S)", R"(C:\Program Files\Acme App\uninst.exe)", "/S"},
        {R"("C:\Program Files\Acme App\uninst.exe")", R"(C:\Program Files\Acme App\uninst.exe)", ""},
        {R"("C:\Program Files\Acme App\uninst.exe"/S)", R"(C:\Program Files\Acme App\uninst.exe)", "/S"},
        {R"("C:\Program Files (x86)\Tool\unins000.exe" /SILENT /LOG="C:\t t\l.txt")",
         R"(C:\Program Files (x86)\Tool\unins000.exe)", R"(/SILENT /LOG="C:\t t\l.txt")"},
        // Unquoted with spaces: the longest prefix naming a program, as the system resolves it.
        {R"(C:\Program Files\Acme App\uninst.exe)", R"(C:\Program Files\Acme App\uninst.exe)", ""},
        {R"(C:\Program Files\Acme App\uninst.exe /S /D=C:\Program Files\Acme App)",
         R"(C:\Program Files\Acme App\uninst.exe)", R"(/S /D=C:\Program Files\Acme App)"},
        {"C:\\Tools\\remove.exe\t--all", R"(C:\Tools\remove.exe)", "--all"},
        // Stored as an expandable string: the variables are expanded before the program is sought.
        {R"(%ProgramFiles%\Acme App\uninst.exe /S /D=%ProgramFiles%\Acme App)", R"(C:\Program Files\Acme App\uninst.exe)",
         R"(/S /D=C:\Program Files\Acme App)"},
        // Shell metacharacters are the program's arguments, never a second command.
        {R"(C:\Tools\remove.exe /S & del /q C:\* | calc > nul)", R"(C:\Tools\remove.exe)",
         R"(/S & del /q C:\* | calc > nul)"},
        {R"(C:\Tools\remove.exe $(rm -rf /); `reboot`)", R"(C:\Tools\remove.exe)", R"($(rm -rf /); `reboot`)"},
    };
    for (const auto& c : cases) {
        auto split = split_command_line(c.text, kEnvironment, probe);
        ASSERT_TRUE(split.has_value()) << c.text << ": " << split.error();
        EXPECT_EQ(split->program, std::filesystem::path(c.program)) << c.text;
        EXPECT_EQ(split->arguments, c.arguments) << c.text;
    }
}

TEST(CommandLine, APlantedShortPrefixNeverWins) {
    // "C:\Program.exe" exists beside "C:\Program Files\...": the full path is still the program.
    auto planted = [](std::string_view candidate) -> std::optional<std::filesystem::path> {
        if (candidate == R"(C:\Program)") return std::filesystem::path(R"(C:\Program.exe)");
        return probe(candidate);
    };
    // The probe answers for "C:\Program", so a search that stopped at the shortest prefix would
    // pick "C:\Program.exe"; the expected program shows that the longest match is taken.
    auto split = split_command_line(R"(C:\Program Files\Acme App\uninst.exe /S)", kEnvironment, planted);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->program, std::filesystem::path(R"(C:\Program Files\Acme App\uninst.exe)"));
}

// An unclosed quote turns the rest of the line into one name, and an unset variable stays as
// written in the message.
TEST(CommandLine, FailsPlainlyWhenNothingCanBeStarted) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "There is no uninstall command to run."},
        {" \t ", "There is no uninstall command to run."},
        {R"(C:\Missing\uninst.exe /S)", R"(The uninstaller was not found: C:\Missing\uninst.exe /S)"},
        {R"("C:\Missing Dir\u.exe" /S)", R"(The uninstaller was not found: C:\Missing Dir\u.exe)"},
        {R"(%Unset%\Acme App\uninst.exe /S)", R"(The uninstaller was not found: %Unset%\Acme App\uninst.exe /S)"},
        {R"("" /S)", "The uninstaller was not found: "},
        {R"("C:\Program Files\Acme App\uninst.exe /S)", R"(The uninstaller was not found: C:\Program Files\Acme App\uninst.exe /S)"},
    };
    for (auto [text, error] : cases) {
        auto split = split_command_line(text, kEnvironment, probe);
        ASSERT_FALSE(split.has_value()) << text;
        EXPECT_EQ(split.error(), error);
    }
    // A 40000-character command is refused for its length alone.
    EXPECT_EQ(split_command_line(std::string(40000, 'a'), kEnvironment, probe).error(), "The uninstall command is too long to run.");
}

}  // namespace
}  // namespace dw
