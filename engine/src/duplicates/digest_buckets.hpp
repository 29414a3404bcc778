// Grouping of files by digest within one stage.
#pragma once

#include <cstdint>
#include <vector>

#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

struct DigestOf {
    Digest digest;
    std::uint32_t member;  // the file's position in the stage's list
};

// Buckets of at least two members with equal digests; members ascending within a bucket, buckets
// in the order of their first member. Reorders `digests`.
std::vector<std::vector<std::uint32_t>> shared_digest_buckets(std::vector<DigestOf>& digests);

}  // namespace dw::engine
