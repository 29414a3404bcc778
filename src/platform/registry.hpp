// The Windows registry, reduced to the operations the system tools use. Names and texts are
// UTF-16 as the registry stores them; value data are the raw bytes with the value's type, so the
// rules that turn them into text are written once, above every implementation.
//
//   RegistryHive, RegistryAccess, RegistryView   where a key lives and how it is opened
//   RegistryType                                 the value types the registry knows
//   RegistryStatus, RegistryError                the failures callers tell apart
//   RegistryValue, RegistryEntry                 a value's data, and a value found by enumeration
//   RegistryKey                                  an open key (closed when destroyed)
//   Registry                                     opening and creating keys
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw {

enum class RegistryHive { CurrentUser, LocalMachine };

// Rights a key is opened with; a key opened without a right refuses the operations needing it.
enum class RegistryAccess : unsigned {
    Read = 1,          // query and enumerate (KEY_READ)
    SetValue = 2,      // write and delete values (KEY_SET_VALUE)
    CreateSubKey = 4,  // create keys beneath (KEY_CREATE_SUB_KEY)
    All = 7,           // KEY_ALL_ACCESS
};

constexpr RegistryAccess operator|(RegistryAccess a, RegistryAccess b) {
    return static_cast<RegistryAccess>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_access(RegistryAccess granted, RegistryAccess wanted) {
    return (static_cast<unsigned>(granted) & static_cast<unsigned>(wanted)) == static_cast<unsigned>(wanted);
}

// Which of the machine's two views a 64-bit system shows: the process's own, or one forced.
enum class RegistryView { Native, Force64, Force32 };

// The registry's value types with their system numbers; anything above Qword is unknown.
enum class RegistryType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiSz = 7,
    ResourceList = 8,
    FullResourceDescriptor = 9,
    ResourceRequirementsList = 10,
    Qword = 11,
};

enum class RegistryStatus {
    NotFound,         // ERROR_FILE_NOT_FOUND: no such key or value
    AccessDenied,     // ERROR_ACCESS_DENIED
    MoreData,         // ERROR_MORE_DATA: a buffer was too small
    NoMoreItems,      // ERROR_NO_MORE_ITEMS: the end of an enumeration
    UnsupportedType,  // ERROR_UNSUPPORTED_TYPE: the value is not of a type the caller reads
    Other,
};

struct RegistryError {
    RegistryStatus status = RegistryStatus::Other;
    std::string text;               // the system's message
    std::size_t needed_bytes = 0;   // for MoreData from a value enumeration: the data's size

    static RegistryError not_found();
    static RegistryError access_denied();
    static RegistryError more_data(std::size_t needed);
    static RegistryError no_more_items();
    static RegistryError unsupported_type();
};

struct RegistryValue {
    std::uint32_t type = 0;  // a RegistryType number, or any other number the registry holds
    std::vector<std::uint8_t> data;
};

struct RegistryEntry {
    std::u16string name;
    RegistryValue value;
};

class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The index-th subkey's name. NoMoreItems past the end; MoreData when the name does not fit
    // in `name_capacity` UTF-16 units with its terminating NUL.
    virtual Expected<std::u16string, RegistryError> enum_subkey(std::uint32_t index,
                                                                std::size_t name_capacity) const = 0;

    // The index-th value. NoMoreItems past the end; MoreData when the name does not fit in
    // `name_capacity` units with its NUL, or the data not in `data_capacity` bytes (then
    // `needed_bytes` tells the data's size).
    virtual Expected<RegistryEntry, RegistryError> enum_value(std::uint32_t index, std::size_t name_capacity,
                                                              std::size_t data_capacity) const = 0;

    // The named value's type and data, however large.
    virtual Expected<RegistryValue, RegistryError> query_value(std::u16string_view name) const = 0;

    // Writes a REG_SZ value holding `text` and its terminating NUL, replacing any value of the name.
    virtual Expected<void, RegistryError> set_string(std::u16string_view name, std::u16string_view text) = 0;

    // Writes a REG_BINARY value holding `bytes`, replacing any value of the name.
    virtual Expected<void, RegistryError> set_binary(std::u16string_view name, const std::vector<std::uint8_t>& bytes) = 0;

    virtual Expected<void, RegistryError> delete_value(std::u16string_view name) = 0;
};

class Registry {
public:
    virtual ~Registry() = default;

    // Opens an existing key; `path` is relative to the hive, parts separated by backslashes.
    virtual Expected<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryHive hive, std::u16string_view path,
                                                                           RegistryAccess access,
                                                                           RegistryView view = RegistryView::Native) = 0;

    // Opens a key, creating it and any missing parents (non-volatile) first.
    virtual Expected<std::unique_ptr<RegistryKey>, RegistryError> create_key(
        RegistryHive hive, std::u16string_view path, RegistryAccess access,
        RegistryView view = RegistryView::Native) = 0;
};

// The system's message texts for the failures above, as Windows words them in English; the
// in-memory registry uses them, and the Win32 one where it makes an error of its own.
inline RegistryError RegistryError::not_found() {
    return {RegistryStatus::NotFound, "The system cannot find the file specified.", 0};
}
inline RegistryError RegistryError::access_denied() { return {RegistryStatus::AccessDenied, "Access is denied.", 0}; }
inline RegistryError RegistryError::more_data(std::size_t needed) {
    return {RegistryStatus::MoreData, "More data is available.", needed};
}
inline RegistryError RegistryError::no_more_items() {
    return {RegistryStatus::NoMoreItems, "No more data is available.", 0};
}
inline RegistryError RegistryError::unsupported_type() {
    return {RegistryStatus::UnsupportedType, "Data of this type is not supported.", 0};
}

}  // namespace dw
