// Semantic version numbers: reading them and ordering them.
//
//   SemVer           major.minor.patch, the pre-release identifiers, the build metadata
//   parse_semver     the version in a text, or nothing when it is not exactly one
//   compare_semver   precedence: pre-releases before their release, build metadata ignored
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the dot-separated identifiers after '-'
    std::string build;                     // after '+'; plays no part in the order
};

// Strict: no leading 'v', no white space, no leading zeros in numbers, no empty identifiers,
// numbers that fit in 64 bits.
std::optional<SemVer> parse_semver(std::string_view text);

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace dw
