/*
 * Checks the registry helpers in registry_rules against values built by hand and against
 * FakeRegistry, an in-memory registry. Each value is a raw type code plus bytes. String data is
 * UTF-16 code units stored two bytes each, low byte first, as the {'A', 0, 'B'} case shows. The
 * tests cover turning values into text and numbers, naming types that have no text, walking values
 * and subkeys while skipping what cannot be read, and the fake's 32-bit view, access checks and
 * system error texts.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_registry.hpp"
#include "systools/windows/registry_rules.hpp"

namespace dw {
namespace {

using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;
constexpr auto kUser = RegistryHive::CurrentUser;

// Stores the enum as the raw uint32 code that RegistryValue keeps, which is also how codes unknown
// to the enum reach the helpers.
RegistryValue of(RegistryType type, Bytes data) { return {static_cast<std::uint32_t>(type), std::move(data)}; }
Bytes units(std::u16string_view u) { return FakeRegistry::bytes_of(u); }

TEST(RegistryRules, ValueText) {
    // Each case pairs a value with its expected UTF-8 text, and nullopt means a type without text.
    // Text ends at the first NUL, a missing terminator is accepted, REG_MULTI_SZ parts are joined
    // by a newline up to the empty part, a surrogate pair becomes one code point, and a lone
    // surrogate becomes U+FFFD.
    const std::pair<RegistryValue, std::optional<std::string>> cases[] = {
        {of(RegistryType::Sz, units(u"C:\\App\\run.exe\0"sv)), "C:\\App\\run.exe"},
        {of(RegistryType::Sz, units(u"no terminator")), "no terminator"},
        {of(RegistryType::Sz, units(std::u16string(u"two\0\0", 5))), "two"},
        {of(RegistryType::Sz, {'A', 0, 'B'}), "A"},  // the odd last byte is half a unit
        {of(RegistryType::Sz, {}), ""},
        {of(RegistryType::ExpandSz, units(u"%ProgramFiles%\\x.exe\0"sv)), "%ProgramFiles%\\x.exe"},
        {of(RegistryType::MultiSz, units(std::u16string(u"one\0two\0\0", 9))), "one\ntwo"},
        {of(RegistryType::Sz, units(u"caf\u00e9 \U0001F600\0"sv)), "caf\u00e9 \U0001F600"},
        {of(RegistryType::Sz, units(std::u16string(u"a\xD800z", 3))), "a\uFFFDz"},
        {of(RegistryType::Binary, units(u"text\0"sv)), std::nullopt},
        {of(RegistryType::Dword, {1, 0, 0, 0}), std::nullopt},
    };
    // Streaming the type code names the case that failed.
    for (const auto& [value, text] : cases) EXPECT_EQ(registry::value_text(value), text) << value.type;
}

TEST(RegistryRules, ValueNumber) {
    // Only four-byte DWORD types yield a number. Plain DWORD reads 78 56 34 12 as 0x12345678, and
    // the big-endian type reads 12 34 56 78 as the same value. Three bytes, QWORD, binary and
    // string data all give nullopt.
    const std::pair<RegistryValue, std::optional<std::uint32_t>> cases[] = {
        {of(RegistryType::Dword, {1, 0, 0, 0}), 1u},
        {of(RegistryType::Dword, {0x78, 0x56, 0x34, 0x12}), 0x12345678u},
        {of(RegistryType::DwordBigEndian, {0x12, 0x34, 0x56, 0x78}), 0x12345678u},
        {of(RegistryType::Dword, {1, 0, 0}), std::nullopt},
        {of(RegistryType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {of(RegistryType::Binary, {1, 0, 0, 0}), std::nullopt},
        {of(RegistryType::Sz, units(u"1\0"sv)), std::nullopt},
    };
    for (const auto& [value, number] : cases) EXPECT_EQ(registry::value_number(value), number) << value.type;
}

TEST(RegistryRules, ListedTextNamesOtherTypes) {
    // For types without text, listed_text gives the REG_ name whatever the data. For string types
    // it gives the text itself, as the ExpandSz check after the loop shows.
    const std::pair<RegistryType, const char*> names[] = {
        {RegistryType::None, "REG_NONE"},
        {RegistryType::Binary, "REG_BINARY"},
        {RegistryType::Dword, "REG_DWORD"},
        {RegistryType::DwordBigEndian, "REG_DWORD_BIG_ENDIAN"},
        {RegistryType::Link, "REG_LINK"},
        {RegistryType::ResourceList, "REG_RESOURCE_LIST"},
        {RegistryType::FullResourceDescriptor, "REG_FULL_RESOURCE_DESCRIPTOR"},
        {RegistryType::ResourceRequirementsList, "REG_RESOURCE_REQUIREMENTS_LIST"},
        {RegistryType::Qword, "REG_QWORD"},
    };
    for (auto [type, name] : names) EXPECT_EQ(registry::listed_text(of(type, {1, 2, 3, 4})), name);
    EXPECT_EQ(registry::listed_text(of(RegistryType::ExpandSz, units(u"%TEMP%\0"sv))), "%TEMP%");
    // Code 12 is not a type that type_name knows, so it has no name.
    EXPECT_FALSE(registry::type_name(12).has_value());
    // require_units refuses a non-string type with UnsupportedType even when there is no data to
    // check.
    EXPECT_EQ(registry::require_units(of(RegistryType::Binary, {})).error().status, RegistryStatus::UnsupportedType);
}

// The walk must keep insertion order, cope with data larger than its first buffer, and drop any
// entry it cannot turn into a name. That includes a 2048-unit name, an unknown type code and a
// name holding a lone surrogate, while the walk goes on with the rest.
TEST(RegistryRules, EnumerationGrowsBuffersAndSkipsWhatCannotBeRead) {
    FakeRegistry reg;
    const std::u16string key = u"SOFTWARE\\Test";
    reg.set_sz(kUser, key, u"first", u"1");
    reg.set_sz(kUser, key, u"big", std::u16string(3000, u'x'));              // 6002 bytes: the buffer grows
    reg.set_sz(kUser, key, std::u16string(2047, u'n'), u"name fits");       // 2047 units + NUL fit
    reg.set_sz(kUser, key, std::u16string(2048, u'n'), u"name too long");   // skipped
    // Type code 42 has no meaning to the helpers, so the entry is dropped rather than reported.
    reg.set_value(kUser, key, u"unknown type", 42, {1});                     // skipped
    // A lone low surrogate cannot become UTF-8, so this value is dropped.
    reg.set_sz(kUser, key, std::u16string(u"bad\xDC00", 4), u"bad name");    // skipped
    reg.set_dword(kUser, key, u"last", 7);
    auto opened = reg.open_key(kUser, key, RegistryAccess::Read);
    ASSERT_TRUE(opened.has_value());
    std::vector<std::u16string> names;
    registry::for_each_value(**opened, [&](const RegistryEntry& e) { names.push_back(e.name); });
    // Four of the seven values survive, in the order they were set.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], u"first");
    EXPECT_EQ(names[1], u"big");
    EXPECT_EQ(names[2].size(), 2047u);
    EXPECT_EQ(names[3], u"last");

    reg.create(kUser, key + u"\\child one");
    // Subkey names follow the same limits as value names, so this one and the lone-surrogate one
    // are left out.
    reg.create(kUser, key + u"\\" + std::u16string(2048, u'k'));
    reg.create(kUser, key + u"\\" + std::u16string(u"\xD800", 1));
    reg.create(kUser, key + u"\\child two");
    std::vector<std::u16string> subkeys;
    registry::for_each_subkey(**opened, [&](const std::u16string& n) { subkeys.push_back(n); });
    EXPECT_EQ(subkeys, (std::vector<std::u16string>{u"child one", u"child two"}));

    // A handle without read rights fails at every index; the walk still ends.
    auto write_only = reg.open_key(kUser, key, RegistryAccess::SetValue);
    int seen = 0;
    // The walk must not loop forever or call back when every read fails.
    registry::for_each_value(**write_only, [&](const RegistryEntry&) { ++seen; });
    registry::for_each_subkey(**write_only, [&](const std::u16string&) { ++seen; });
    EXPECT_EQ(seen, 0);
}

// FakeRegistry mimics the system in three ways. A Force32 view sends SOFTWARE under LocalMachine
// to WOW6432Node. Key and value names match without regard to case ("software\\vendor", "V"). The
// 64-bit path then finds no key.
TEST(RegistryRules, InMemoryRegistryBehavesLikeTheSystem) {
    FakeRegistry reg;
    reg.set_sz(RegistryHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\Vendor", u"v", u"32-bit");
    auto viewed = reg.open_key(RegistryHive::LocalMachine, u"software\\vendor", RegistryAccess::Read, RegistryView::Force32);
    ASSERT_TRUE(viewed.has_value());
    EXPECT_EQ(registry::value_text(*(*viewed)->query_value(u"V")), "32-bit");
    EXPECT_EQ(reg.open_key(RegistryHive::LocalMachine, u"SOFTWARE\\Vendor", RegistryAccess::Read).error().status,
              RegistryStatus::NotFound);

    // Only SetValue is denied, so opening for Read succeeds, and asking for Read together with
    // SetValue fails with the system's text.
    reg.deny(kUser, u"Locked", RegistryAccess::SetValue);
    EXPECT_TRUE(reg.open_key(kUser, u"Locked", RegistryAccess::Read).has_value());
    EXPECT_EQ(reg.open_key(kUser, u"Locked", RegistryAccess::Read | RegistryAccess::SetValue).error().text,
              "Access is denied.");
    auto read_only = reg.open_key(kUser, u"Locked", RegistryAccess::Read);
    // A handle opened for Read refuses writes with AccessDenied, and asking for a missing value
    // gives the system's not-found text.
    EXPECT_EQ((*read_only)->set_string(u"x", u"y").error().status, RegistryStatus::AccessDenied);
    EXPECT_EQ((*read_only)->query_value(u"x").error().text, "The system cannot find the file specified.");
}

}  // namespace
}  // namespace dw
