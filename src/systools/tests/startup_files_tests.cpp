// The readers of startup files: desktop entries and property lists, over bytes.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>

#include "systools/desktop_entry.hpp"
#include "systools/property_list.hpp"

namespace dw {
namespace {

// Keys are matched in any section, exactly as written: case counts, no spaces around the key and
// no locale suffix. Values are trimmed, including U+00A0 and U+3000. Blank values are skipped in
// favour of a later one, and an inner CR is kept. The first Hidden wins and only lowercase "true"
// switches off, as does X-GNOME-Autostart-enabled=false. Text that is not UTF-8 yields no fields
// at all.
TEST(DesktopEntry, TakesTheFirstNonEmptyNameAndExec) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
        std::optional<std::string> exec;
        bool switched_off;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nName=Tool\nExec=/usr/bin/tool --tray\n", "Tool", "/usr/bin/tool --tray", false},
        {"Name=\nName=  \t\nName= Second \r\nExec=  run  \r\n", "Second", "run", false},
        {"name=lower\nName =spaced\n Name=indented\nName[de]=Werkzeug\n", std::nullopt, std::nullopt, false},
        {"[Desktop Action new]\nName=From an action\n", "From an action", std::nullopt, false},  // any section
        {"Name=\u00a0Wide\u3000\n", "Wide", std::nullopt, false},
        {"Name=A\rB\n", "A\rB", std::nullopt, false},
        {"Name=Last line without feed", "Last line without feed", std::nullopt, false},
        {"Name=Off\nHidden=true\n", "Off", std::nullopt, true},
        {"Hidden=false\nHidden=true\n", std::nullopt, std::nullopt, false},
        {"Hidden=True\n", std::nullopt, std::nullopt, false},
        {"X-GNOME-Autostart-enabled=false\n", std::nullopt, std::nullopt, true},
        {"Name=Broken \xff\nExec=x\n", std::nullopt, std::nullopt, false},  // not UTF-8: empty
        {"", std::nullopt, std::nullopt, false},
        {"\n\n\r\n=\nName", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto fields = read_desktop_entry(c.text);
        EXPECT_EQ(fields.name, c.name) << c.text;
        EXPECT_EQ(fields.exec, c.exec) << c.text;
        EXPECT_EQ(fields.switched_off, c.switched_off) << c.text;
    }
    // Input is taken with its length, so a NUL inside a value is kept.
    EXPECT_EQ(read_desktop_entry(std::string("Name=nul\0inside\n", 16)).name, std::string("nul\0inside", 10));
    EXPECT_EQ(read_desktop_entry("X-AppImage-Version=1.2.3\n").appimage_version, "1.2.3");
}

// The program is the first word after leading blanks. A quoted word may hold spaces and backslash
// escapes of a quote or a backslash. An unterminated quote, empty input or blanks alone give
// nullopt.
TEST(DesktopEntry, ExecProgram) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/home/u/Applications/Foo.AppImage %U", "/home/u/Applications/Foo.AppImage"},
        {"  tool", "tool"},
        {R"("/home/u/My Apps/Foo.AppImage" --flag)", "/home/u/My Apps/Foo.AppImage"},
        {R"("/a/\"q\"\\b" x)", R"(/a/"q"\b)"},
        {R"("unterminated)", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const auto& [exec, program] : cases) EXPECT_EQ(desktop_exec_program(exec), program) << exec;
}

// Serializes root as a binary plist with libplist, then frees both the buffer and root, so the
// caller must not use root afterwards.
std::string binary_plist(plist_t root) {
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    std::string out(data, length);
    std::free(data);
    plist_free(root);
    return out;
}

// A non-string Label gives nullopt. ProgramArguments wins over Program. Non-string items are
// dropped, but empty strings are kept, so single-space joining yields two spaces. A
// ProgramArguments that is not an array leaves the command empty.
TEST(PropertyList, ReadsLabelAndCommandFromXmlAndBinary) {
    auto xml = read_startup_property_list(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>Label</key><string>com.example.sync</string>
        <key>Program</key><string>/opt/sync/bin/syncd</string></dict></plist>)");
    ASSERT_TRUE(xml.has_value());
    EXPECT_EQ(xml->label, "com.example.sync");
    EXPECT_EQ(xml->command, "/opt/sync/bin/syncd");

    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Label", plist_new_uint(7));  // not a string
    plist_t args = plist_new_array();
    plist_array_append_item(args, plist_new_string("/bin/helper"));
    plist_array_append_item(args, plist_new_bool(1));
    plist_array_append_item(args, plist_new_string(""));
    plist_array_append_item(args, plist_new_string("--now"));
    plist_dict_set_item(dict, "ProgramArguments", args);
    plist_dict_set_item(dict, "Program", plist_new_string("/ignored"));
    auto binary = read_startup_property_list(binary_plist(dict));
    ASSERT_TRUE(binary.has_value());
    EXPECT_EQ(binary->label, std::nullopt);
    EXPECT_EQ(binary->command, "/bin/helper  --now");

    plist_t odd = plist_new_dict();
    plist_dict_set_item(odd, "ProgramArguments", plist_new_string("not an array"));
    auto fallback = read_startup_property_list(binary_plist(odd));
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->command, "");
}

// Empty or plain text, truncated XML, a root that is not a dictionary in XML or binary form, and a
// corrupt binary body all give nullopt.
TEST(PropertyList, AnythingElseYieldsNothing) {
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("x"));
    const std::string inputs[] = {
        "",
        "not a plist",
        "<plist><dict><key>Label</key>",
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)",
        binary_plist(array),
        "bplist00\xff\xff\xff\xff",
        std::string("bplist00") + std::string(40, '\0'),
    };
    for (const auto& input : inputs) EXPECT_FALSE(read_startup_property_list(input).has_value()) << input;
}

}  // namespace
}  // namespace dw
