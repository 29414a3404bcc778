// The update description the maker's site serves: what version is offered, with which notes,
// and where this platform's installer and its signature are. A pure reader over untrusted bytes.
//
//   UpdateDescription          the offer for one platform
//   read_update_description    the description in a JSON text, for the given platform key
//   platform_not_found         the message for a description without this platform
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "update/semver.hpp"

namespace dw {

struct UpdateDescription {
    std::string version;  // as written; `semver` is its reading
    SemVer semver;
    std::string notes;                    // empty when absent
    std::optional<std::string> pub_date;  // as written, when present
    std::string url;
    std::string signature;  // the Base64 text of a minisign signature file
};

std::string platform_not_found(std::string_view platform_key);

// Fails with a message naming what is wrong: not one JSON object, a missing or malformed
// "version", a value of the wrong type, a missing platform, a platform without "url" or
// "signature".
Expected<UpdateDescription, std::string> read_update_description(std::string_view json_text,
                                                                 std::string_view platform_key);

}  // namespace dw
