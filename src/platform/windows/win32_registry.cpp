/*
 * Gives registry access through advapi32. A Win32Registry opens or creates a key under one of two
 * hives with the access and view bits worked out by sam_of. It returns a Win32Key that owns the
 * handle and closes it when destroyed. Each key operation turns its UTF-16 names into wchar_t
 * strings. A failing LSTATUS becomes a RegistryError with a mapped status and the system's message
 * as UTF-8.
 */
#include "platform/windows/win32_registry.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace dw {
namespace {

// char16_t and wchar_t are both UTF-16 units on Windows; the copy only changes the type.
std::wstring wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// Uses two calls: the first, with no buffer, returns the UTF-8 size, and the second fills a string
// of exactly that size. A zero or negative length, or a failed sizing call, gives an empty string.
std::string utf8_of(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's message for an error code, without the line break it ends with.
std::string system_message(LSTATUS code) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `buffer`, which is why it is freed
    // with LocalFree below.
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When no message exists, the text falls back to the number, e.g. "error 1234".
    std::string text = length ? utf8_of(buffer, static_cast<int>(length)) : "error " + std::to_string(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// `needed` is only meaningful for MoreData, where it carries the size the caller must retry with.
// Any code not listed maps to Other.
RegistryError error_of(LSTATUS code, std::size_t needed = 0) {
    RegistryStatus status = RegistryStatus::Other;
    switch (code) {
        case ERROR_FILE_NOT_FOUND: status = RegistryStatus::NotFound; break;
        case ERROR_ACCESS_DENIED: status = RegistryStatus::AccessDenied; break;
        case ERROR_MORE_DATA: status = RegistryStatus::MoreData; break;
        case ERROR_NO_MORE_ITEMS: status = RegistryStatus::NoMoreItems; break;
        case ERROR_UNSUPPORTED_TYPE: status = RegistryStatus::UnsupportedType; break;
        default: break;
    }
    return RegistryError{status, system_message(code), needed};
}

// Any hive other than CurrentUser maps to HKEY_LOCAL_MACHINE.
HKEY root_of(RegistryHive hive) { return hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// RegistryAccess::All overrides the separate flags. The view bits are added in both cases, so a
// forced view also applies with full access.
REGSAM sam_of(RegistryAccess access, RegistryView view) {
    REGSAM sam = 0;
    if (has_access(access, RegistryAccess::All)) {
        sam = KEY_ALL_ACCESS;
    } else {
        if (has_access(access, RegistryAccess::Read)) sam |= KEY_READ;
        if (has_access(access, RegistryAccess::SetValue)) sam |= KEY_SET_VALUE;
        if (has_access(access, RegistryAccess::CreateSubKey)) sam |= KEY_CREATE_SUB_KEY;
    }
    if (view == RegistryView::Force64) sam |= KEY_WOW64_64KEY;
    if (view == RegistryView::Force32) sam |= KEY_WOW64_32KEY;
    return sam;
}

// Owns one open HKEY, which is closed exactly once in the destructor. Copying is deleted so that
// no two objects can close the same handle.
class Win32Key final : public RegistryKey {
public:
    explicit Win32Key(HKEY key) : key_(key) {}
    ~Win32Key() override { RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    // The capacity is counted in wchar_t and raised to at least 1. A name that does not fit gives
    // MoreData with `needed` left at 0, so the caller must grow the capacity on its own.
    Expected<std::u16string, RegistryError> enum_subkey(std::uint32_t index, std::size_t name_capacity) const override {
        std::vector<wchar_t> name(name_capacity ? name_capacity : 1);
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS rc = RegEnumKeyExW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return fail(error_of(rc));
        return std::u16string(name.data(), name.data() + length);
    }

    Expected<RegistryEntry, RegistryError> enum_value(std::uint32_t index, std::size_t name_capacity,
                                                      std::size_t data_capacity) const override {
        std::vector<wchar_t> name(name_capacity ? name_capacity : 1);
        // Never a null data buffer: with one the call reports the size as success instead of
        // ERROR_MORE_DATA, and the value would come back as zeros.
        std::vector<std::uint8_t> data(data_capacity ? data_capacity : 1);
        DWORD name_length = static_cast<DWORD>(name.size());
        // The length passed in is the requested capacity rather than the buffer size, so a
        // capacity of 0 fails with MoreData on any non-empty value even though the buffer holds
        // one byte.
        DWORD data_length = static_cast<DWORD>(data_capacity);
        DWORD type = 0;
        const LSTATUS rc =
            RegEnumValueW(key_, index, name.data(), &name_length, nullptr, &type, data.data(), &data_length);
        // On ERROR_MORE_DATA the call leaves its reported size in data_length, and that size is
        // handed back as `needed`.
        if (rc == ERROR_MORE_DATA) return fail(error_of(rc, data_length));
        if (rc != ERROR_SUCCESS) return fail(error_of(rc));
        // The buffer is trimmed to the bytes the value actually holds.
        data.resize(data_length);
        return RegistryEntry{std::u16string(name.data(), name.data() + name_length), RegistryValue{type, std::move(data)}};
    }

    Expected<RegistryValue, RegistryError> query_value(std::u16string_view name) const override {
        const std::wstring value_name = wide(name);
        DWORD type = 0;
        DWORD length = 0;
        // The first call passes no buffer and only learns the type and size. A missing value or
        // denied access skips the loop and is reported below.
        LSTATUS rc = RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, nullptr, &length);
        // The value may grow between the two calls: ask again until the buffer holds it.
        for (int attempt = 0; rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA; ++attempt) {
            std::vector<std::uint8_t> data(length);
            DWORD got = length;
            rc = RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
            if (rc == ERROR_SUCCESS) {
                data.resize(got);
                return RegistryValue{type, std::move(data)};
            }
            // There are at most nine sized attempts (attempt 0 to 8) before the last MoreData is
            // returned as the error.
            if (rc != ERROR_MORE_DATA || attempt == 8) break;
            // Takes the size the system reported when it is larger, otherwise doubles: for example
            // 100 bytes with 150 reported gives 150, and 100 with nothing larger reported gives
            // 200.
            length = got > length ? got : length * 2;
        }
        return fail(error_of(rc));
    }

    Expected<void, RegistryError> set_string(std::u16string_view name, std::u16string_view text) override {
        const std::wstring value_name = wide(name);
        const std::wstring data = wide(text);
        // The size includes the terminating null: "ab" gives (2 + 1) * 2 = 6 bytes.
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        const LSTATUS rc = RegSetValueExW(key_, value_name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(data.c_str()), bytes);
        if (rc != ERROR_SUCCESS) return fail(error_of(rc));
        return {};
    }

    Expected<void, RegistryError> set_binary(std::u16string_view name, const std::vector<std::uint8_t>& bytes) override {
        const std::wstring value_name = wide(name);
        // An empty vector passes a null pointer with a size of zero, which stores an empty binary
        // value.
        const LSTATUS rc = RegSetValueExW(key_, value_name.c_str(), 0, REG_BINARY, bytes.empty() ? nullptr : bytes.data(),
                                          static_cast<DWORD>(bytes.size()));
        if (rc != ERROR_SUCCESS) return fail(error_of(rc));
        return {};
    }

    Expected<void, RegistryError> delete_value(std::u16string_view name) override {
        const std::wstring value_name = wide(name);
        const LSTATUS rc = RegDeleteValueW(key_, value_name.c_str());
        if (rc != ERROR_SUCCESS) return fail(error_of(rc));
        return {};
    }

private:
    HKEY key_;
};

}  // namespace

Expected<std::unique_ptr<RegistryKey>, RegistryError> Win32Registry::open_key(RegistryHive hive,
                                                                              std::u16string_view path,
                                                                              RegistryAccess access, RegistryView view) {
    HKEY key = nullptr;
    // The wide path is a temporary that stays alive until the call returns. The resulting handle
    // goes straight into the Win32Key that owns it.
    const LSTATUS rc = RegOpenKeyExW(root_of(hive), wide(path).c_str(), 0, sam_of(access, view), &key);
    if (rc != ERROR_SUCCESS) return fail(error_of(rc));
    return std::unique_ptr<RegistryKey>(std::make_unique<Win32Key>(key));
}

Expected<std::unique_ptr<RegistryKey>, RegistryError> Win32Registry::create_key(RegistryHive hive,
                                                                                std::u16string_view path,
                                                                                RegistryAccess access,
                                                                                RegistryView view) {
    HKEY key = nullptr;
    // Opens the key if it already exists and creates it otherwise. REG_OPTION_NON_VOLATILE keeps
    // it after a restart.
    const LSTATUS rc = RegCreateKeyExW(root_of(hive), wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       sam_of(access, view), nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return fail(error_of(rc));
    return std::unique_ptr<RegistryKey>(std::make_unique<Win32Key>(key));
}

}  // namespace dw
