// Bytes from the operating system's cryptographic random source.
#pragma once

#include <cstddef>
#include <string>

#include "common/result.hpp"

namespace dw {

Expected<void, std::string> os_random_bytes(void* out, std::size_t size);

// `bytes` random bytes as lower-case hexadecimal digits, two per byte in byte order.
Expected<std::string, std::string> random_hex(std::size_t bytes);

}  // namespace dw
