// Release signatures in the minisign formats, read from untrusted text and checked with
// Ed25519. The readers are pure functions over bytes: any input gives a value or an error text,
// never a crash, and nothing is read beyond the input.
//
//   MinisignPublicKey, MinisignSignature   the decoded files
//   read_public_key_file                   "untrusted comment: …" line, then the key line
//   read_public_key_setting                the Base64 text of a whole public-key file
//   read_signature_file                    the four lines of a signature file
//   read_signature_setting                 the Base64 text of a whole signature file
//   verify_minisign                        key id, the signature over the bytes (plain or
//                                          pre-hashed with BLAKE2b-512), the trusted comment
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
    Ed25519,        // "Ed": the signature covers the bytes themselves
    Ed25519Hashed,  // "ED": the signature covers the BLAKE2b-512 digest of the bytes
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Ed25519Hashed;
    MinisignKeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};  // covers `signature` then the comment
};

inline constexpr std::size_t kMinisignCommentMax = 1024;
inline constexpr std::size_t kMinisignTrustedCommentMax = 8192;

Expected<MinisignPublicKey, std::string> read_public_key_file(std::string_view text);
Expected<MinisignPublicKey, std::string> read_public_key_setting(std::string_view base64_text);

Expected<MinisignSignature, std::string> read_signature_file(std::string_view text);
Expected<MinisignSignature, std::string> read_signature_setting(std::string_view base64_text);

inline constexpr const char* kSignatureMismatch = "The signature verification failed";

// Succeeds only when every check passes.
Expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                            const MinisignSignature& signature,
                                            std::string_view message);

// The key id as minisign prints it: the 8 bytes read as a little-endian number, in hex.
std::string key_id_text(const MinisignKeyId& id);

}  // namespace dw
