// Windows handles with one owner, as UniqueFd owns descriptors on Linux.
//
//   UniqueHandle   a move-only kernel handle, closed exactly once, leaving the last error as it was
#pragma once

#include <windows.h>

#include <utility>

namespace dw::fs::windows_impl {

class UniqueHandle {
public:
    UniqueHandle() = default;
    // Takes `handle` over; INVALID_HANDLE_VALUE or null (a failed open) holds nothing.
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    HANDLE release() { return std::exchange(handle_, nullptr); }

    // Closes what is held and holds `handle` instead. Callers read GetLastError() after a failed
    // open that replaces a handle, so closing keeps the last error as it was.
    void reset(HANDLE handle = nullptr) noexcept {
        if (handle_ != nullptr) {
            const DWORD saved = GetLastError();
            CloseHandle(handle_);
            SetLastError(saved);
        }
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace dw::fs::windows_impl
