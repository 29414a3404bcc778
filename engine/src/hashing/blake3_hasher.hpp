// Unkeyed BLAKE3 with 32-byte digests. The state is a plain value: copying a hasher forks it,
// and taking a digest does not end it, so hashing can go on after a digest of the first part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <blake3.h>

namespace dw::engine {

using Digest = std::array<std::uint8_t, 32>;

class Blake3Hasher {
public:
    Blake3Hasher();
    void update(const void* bytes, std::size_t length);
    Digest digest() const;

private:
    blake3_hasher state_;
};

std::string to_hex(const Digest& digest);

}  // namespace dw::engine
