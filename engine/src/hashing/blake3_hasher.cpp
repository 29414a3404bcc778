/*
 * Wraps the BLAKE3 C hasher state in a small class and prints digests as lowercase hex.
 */
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

Blake3Hasher::Blake3Hasher() { blake3_hasher_init(&state_); }

void Blake3Hasher::update(const void* bytes, std::size_t length) { blake3_hasher_update(&state_, bytes, length); }

Digest Blake3Hasher::digest() const {
    Digest out;
    // Finalizing reads the state without changing it, so a digest can be taken midway and hashing
    // can go on.
    blake3_hasher_finalize(&state_, out.data(), out.size());
    return out;
}

std::string to_hex(const Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High nibble first, so byte 0xA5 gives "a5".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0xF]);
    }
    return text;
}

}  // namespace dw::engine
