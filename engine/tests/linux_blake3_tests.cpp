// The hasher against Debian's b3sum on a file of a few megabytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hashing/blake3_hasher.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::engine::Blake3Hasher;

// The whole text goes in through one update, and the digest comes out as hex to match b3sum's
// output character for character.
std::string hex_of(std::string_view bytes) {
    Blake3Hasher hasher;
    hasher.update(bytes.data(), bytes.size());
    return dw::engine::to_hex(hasher.digest());
}

TEST(Blake3, AgreesWithB3sumOnAFile) {
    dw::testing::TempTree tree;
    // 3'000'017 is not a multiple of BLAKE3's 1024-byte chunk, so the last chunk is partial.
    const std::string content = dw::testing::pattern_bytes(3'000'017, 5);
    const auto path = tree.file_with("sample.bin", content);
    const std::string command = "b3sum --no-names '" + path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(::popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    // No line means b3sum printed nothing, which is taken as not installed and skips the test.
    if (std::fgets(line, sizeof line, pipe.get()) == nullptr) GTEST_SKIP() << "b3sum is not installed";
    // The first 64 characters are the 32-byte digest in hex, leaving out fgets's newline.
    EXPECT_EQ(std::string(line).substr(0, 64), hex_of(content));
}

}  // namespace
