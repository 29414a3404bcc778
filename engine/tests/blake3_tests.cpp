/*
 * Checks the BLAKE3 wrapper against known digests for inputs of many lengths, and checks that a
 * midway digest leaves the hash running and that a copied hasher goes its own way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hashing/blake3_hasher.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::engine::Blake3Hasher;

// The pattern wraps after 250, so input[251] is 0 and input[252] is 1.
std::string official_input(std::size_t length) {
    std::string input(length, '\0');
    for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<char>(i % 251);
    return input;
}

// Hashes the whole buffer in one update; the incremental test compares against this.
std::string hex_of(std::string_view bytes) {
    Blake3Hasher hasher;
    hasher.update(bytes.data(), bytes.size());
    return dw::engine::to_hex(hasher.digest());
}

// Digests from the BLAKE3 test vectors (unkeyed hash, first 32 bytes; input byte i is i mod 251).
TEST(Blake3, MatchesOfficialTestVectors) {
    const std::vector<std::pair<std::size_t, std::string>> vectors{
        {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
        {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
        {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
        {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
        {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
        {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
        {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
        {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
        {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
        {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
    };
    // The length goes into the failure message so the failing vector can be told apart.
    for (const auto& [length, expected] : vectors) EXPECT_EQ(hex_of(official_input(length)), expected) << length;
}

TEST(Blake3, DigestMidwayDoesNotEndTheHashAndCopiesFork) {
    const std::string input = official_input(300'000);
    Blake3Hasher hasher;
    hasher.update(input.data(), 131'072);
    const auto first_part = hasher.digest();
    // The fork is copied after the first part and never updated, so its digest must still equal
    // first_part.
    Blake3Hasher fork = hasher;
    // The original goes on with the remaining 168,928 bytes; its digest must equal hashing all
    // 300,000 bytes at once.
    hasher.update(input.data() + 131'072, input.size() - 131'072);
    EXPECT_EQ(dw::engine::to_hex(hasher.digest()), hex_of(input));
    EXPECT_EQ(fork.digest(), first_part);
    EXPECT_EQ(dw::engine::to_hex(first_part), hex_of(std::string_view(input).substr(0, 131'072)));
}

}  // namespace
