// Single-thread BLAKE3 throughput on an in-memory buffer, in bytes per second, for each read size
// given (default 1 MiB): the floor the duplicate finder is compared with.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hashing/blake3_hasher.hpp"

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes.push_back(1 << 20);
    constexpr std::size_t kTotal = 1ull << 30;
    for (const std::size_t size : sizes) {
        std::vector<unsigned char> buffer(size);
        for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
        dw::engine::Blake3Hasher warm;
        warm.update(buffer.data(), buffer.size());
        const auto start = std::chrono::steady_clock::now();
        dw::engine::Blake3Hasher hasher;
        for (std::size_t done = 0; done < kTotal; done += size) hasher.update(buffer.data(), size);
        const auto digest = hasher.digest();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu %.0f %02x\n", size, static_cast<double>(kTotal) / seconds, digest[0]);
    }
    return 0;
}
