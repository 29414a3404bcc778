/*
 * Turns raw registry values into text and numbers, and walks the subkeys and values of a key. The
 * string types are decoded from little-endian UTF-16 bytes, with trailing nulls dropped and the
 * separators of a multi-string turned into newlines; numbers come from exactly four bytes in
 * either byte order. Both walkers ask for entries by rising index until the registry reports no
 * more items. They skip names that are not well-formed UTF-16, and stop after a long run of
 * failures in a row.
 */
#include "systools/windows/registry_rules.hpp"

#include "fs/utf16.hpp"

namespace dw::registry {

std::u16string utf16_of(std::string_view utf8) { return dw::fs::utf16::from_utf8(utf8); }

// Only REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ give units; each pair of bytes is low byte first, so
// the bytes 41 00 42 00 00 00 become "AB".
std::optional<std::u16string> value_units(const RegistryValue& value) {
    const auto type = static_cast<RegistryType>(value.type);
    if (type != RegistryType::Sz && type != RegistryType::ExpandSz && type != RegistryType::MultiSz) return std::nullopt;
    std::u16string units;
    units.reserve(value.data.size() / 2);
    // An odd last byte is half a unit: the registry does not guarantee whole units.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
        units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    if (type == RegistryType::MultiSz)
        for (auto& u : units)
            if (u == u'\0') u = u'\n';
    return units;
}

std::optional<std::string> value_text(const RegistryValue& value) {
    auto units = value_units(value);
    if (!units) return std::nullopt;
    return dw::fs::utf16::to_utf8(*units);
}

// Same decoding as value_units, but a non-string type becomes an unsupported_type error rather
// than nothing.
Expected<std::u16string, RegistryError> require_units(const RegistryValue& value) {
    if (auto units = value_units(value)) return *units;
    return fail(RegistryError::unsupported_type());
}

std::optional<std::uint32_t> value_number(const RegistryValue& value) {
    // Any length other than four bytes gives nothing, whatever the type.
    if (value.data.size() != 4) return std::nullopt;
    const auto& d = value.data;
    switch (static_cast<RegistryType>(value.type)) {
        case RegistryType::Dword:
            // Little-endian: the bytes 01 00 00 00 give 1.
            return static_cast<std::uint32_t>(d[0]) | (static_cast<std::uint32_t>(d[1]) << 8) |
                   (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
        case RegistryType::DwordBigEndian:
            // Big-endian: the bytes 00 00 00 01 give 1.
            return static_cast<std::uint32_t>(d[3]) | (static_cast<std::uint32_t>(d[2]) << 8) |
                   (static_cast<std::uint32_t>(d[1]) << 16) | (static_cast<std::uint32_t>(d[0]) << 24);
        default: return std::nullopt;
    }
}

// The type number indexes the table directly, from 0 (REG_NONE) to 11 (REG_QWORD).
std::optional<std::string_view> type_name(std::uint32_t type) {
    static constexpr std::string_view names[] = {
        "REG_NONE",          "REG_SZ",           "REG_EXPAND_SZ",
        "REG_BINARY",        "REG_DWORD",        "REG_DWORD_BIG_ENDIAN",
        "REG_LINK",          "REG_MULTI_SZ",     "REG_RESOURCE_LIST",
        "REG_FULL_RESOURCE_DESCRIPTOR", "REG_RESOURCE_REQUIREMENTS_LIST", "REG_QWORD",
    };
    // Type numbers past the table are unknown, and for_each_value skips values of such types.
    if (type >= std::size(names)) return std::nullopt;
    return names[type];
}

// Text for the string types, the type name for any other known type (a DWORD gives "REG_DWORD"),
// and an empty string for an unknown type.
std::string listed_text(const RegistryValue& value) {
    if (auto text = value_text(value)) return *text;
    auto name = type_name(value.type);
    return name ? std::string(*name) : std::string();
}

namespace {

// A failure that is not about one index (a handle without read rights, a key deleted meanwhile)
// repeats for every index; after this many failures in a row the list is taken as ended.
constexpr int kMaxFailuresInARow = 256;

}  // namespace

// The index keeps rising past failed indexes; a success resets the count, so only failures in a
// row end the walk early.
void for_each_subkey(const RegistryKey& key, const std::function<void(const std::u16string&)>& visit) {
    int failures = 0;
    for (std::uint32_t index = 0; failures < kMaxFailuresInARow; ++index) {
        auto name = key.enum_subkey(index, kNameCapacity);
        if (!name) {
            if (name.error().status == RegistryStatus::NoMoreItems) return;
            ++failures;
            continue;
        }
        failures = 0;
        // A malformed name is skipped but still counts as a success for the failure count.
        if (dw::fs::utf16::is_well_formed(*name)) visit(*name);
    }
}

void for_each_value(const RegistryKey& key, const std::function<void(const RegistryEntry&)>& visit) {
    // The capacity is kept across indexes, so once one value has grown it, later values are read
    // with the larger size.
    std::size_t capacity = kFirstDataCapacity;
    int failures = 0;
    for (std::uint32_t index = 0; failures < kMaxFailuresInARow; ++index) {
        auto entry = key.enum_value(index, kNameCapacity, capacity);
        // A value may grow between two attempts; a few retries settle it, then it is skipped.
        for (int retry = 0; !entry && entry.error().status == RegistryStatus::MoreData &&
                            entry.error().needed_bytes > capacity && retry < 4;
             ++retry) {
            capacity = entry.error().needed_bytes;
            entry = key.enum_value(index, kNameCapacity, capacity);
        }
        if (!entry) {
            if (entry.error().status == RegistryStatus::NoMoreItems) return;
            ++failures;
            continue;
        }
        failures = 0;
        // Values with malformed names or unknown type numbers are skipped without reaching visit.
        if (!dw::fs::utf16::is_well_formed(entry->name) || !type_name(entry->value.type)) continue;
        visit(*entry);
    }
}

}  // namespace dw::registry
