/*
 * Groups digests by sorting them, then taking each run of equal digests as one bucket.
 */
#include "duplicates/digest_buckets.hpp"

#include <algorithm>

namespace dw::engine {

std::vector<std::vector<std::uint32_t>> shared_digest_buckets(std::vector<DigestOf>& digests) {
    std::sort(digests.begin(), digests.end(), [](const DigestOf& a, const DigestOf& b) {
        // Ties are broken by member, so each bucket's members come out ascending.
        return a.digest != b.digest ? a.digest < b.digest : a.member < b.member;
    });
    std::vector<std::vector<std::uint32_t>> buckets;
    for (std::size_t begin = 0; begin < digests.size();) {
        std::size_t end = begin + 1;
        while (end < digests.size() && digests[end].digest == digests[begin].digest) ++end;
        // A digest held by one file forms no bucket: digests A, A, B give one bucket of two.
        if (end - begin >= 2) {
            auto& bucket = buckets.emplace_back();
            for (std::size_t i = begin; i < end; ++i) bucket.push_back(digests[i].member);
        }
        begin = end;
    }
    // Each bucket's front is its smallest member, so the order does not depend on digest values.
    std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return buckets;
}

}  // namespace dw::engine
