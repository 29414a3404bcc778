// How the system tools read registry values and walk keys, written once over the Registry
// interface so that it runs (and is tested) on every platform.
//
//   utf16_of                 UTF-8 text as the registry's UTF-16
//   value_units, value_text  a string, expandable-string or multi-string value's text
//   value_number             a 32-bit number (REG_DWORD, or REG_DWORD_BIG_ENDIAN in its order)
//   type_name, listed_text   the type's name ("REG_BINARY"), and what a listing shows for a value
//   for_each_subkey          subkey names by index, skipping what cannot be read
//   for_each_value           values by index with growing buffers, skipping what cannot be read
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.hpp"

namespace dw::registry {

inline constexpr std::size_t kNameCapacity = 2048;      // UTF-16 units, with the terminating NUL
inline constexpr std::size_t kFirstDataCapacity = 2048; // bytes; grows when a value needs more

std::u16string utf16_of(std::string_view utf8);

// A string, expandable-string or multi-string value's UTF-16 text: trailing NUL characters
// removed, a multi-string's parts joined with line feeds; nothing for a value of any other type.
std::optional<std::u16string> value_units(const RegistryValue& value);

// value_units as UTF-8, unpaired surrogates replaced by U+FFFD.
std::optional<std::string> value_text(const RegistryValue& value);

// value_units, failing with ERROR_UNSUPPORTED_TYPE's error for a value of another type.
Expected<std::u16string, RegistryError> require_units(const RegistryValue& value);

// Exactly four bytes of type REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN; nothing otherwise.
std::optional<std::uint32_t> value_number(const RegistryValue& value);

// "REG_NONE" … "REG_QWORD" for the known types; nothing for an unknown type number.
std::optional<std::string_view> type_name(std::uint32_t type);

// A value's text, or for a value of another known type that type's name.
std::string listed_text(const RegistryValue& value);

// Calls `visit` with each subkey name that is well-formed UTF-16, from index 0 to the end of the
// list; an index that fails to enumerate is skipped.
void for_each_subkey(const RegistryKey& key, const std::function<void(const std::u16string&)>& visit);

// Calls `visit` with each value whose name is well-formed UTF-16 and whose type is known, in
// enumeration order; a value that fails to enumerate is skipped. The data buffer starts at
// kFirstDataCapacity bytes and grows to what a value needs.
void for_each_value(const RegistryKey& key, const std::function<void(const RegistryEntry&)>& visit);

}  // namespace dw::registry
