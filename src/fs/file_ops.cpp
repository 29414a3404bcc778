#include "fs/file_ops.hpp"

#include <system_error>

namespace dw::fs {

// The library's call is the same on every system; the other steps need the system's own calls.
dw::Expected<void, std::string> create_folders(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return dw::fail(ec.message());
    return {};
}

}  // namespace dw::fs
