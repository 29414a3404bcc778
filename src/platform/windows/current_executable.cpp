/*
 * Returns the running program's path, doubling a buffer that starts at MAX_PATH for as long as the
 * result fills it, since a full buffer may be cut off. A failed call gives an empty path.
 */
#include <windows.h>

#include <vector>

#include "platform/service_set.hpp"

namespace dw {

std::filesystem::path current_executable() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace dw
