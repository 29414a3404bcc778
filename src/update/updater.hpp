// The update service: what the page's check and install ask for, without threads or transport.
//
//   offer_to_json         the offer as the page receives it {version, currentVersion, date, body}
//   check_for_update      fetches the description; the offer when it names a newer version
//   signed_version        the "version:" field of a signature's trusted comment
//   check_signed_version  the signed version is the offered one and newer than the running one
//   download_release      downloads the offer's installer and verifies its signature
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/json.hpp"
#include "common/result.hpp"
#include "update/update_config.hpp"
#include "update/update_description.hpp"

namespace dw {

Json offer_to_json(const UpdateDescription& offer, const std::string& current_version);

// Nothing when the described version is not strictly newer than the running one.
Expected<std::optional<UpdateDescription>, std::string> check_for_update(
    const UpdateConfig& config, const std::atomic<bool>& stop);

// The version a release's trusted comment names in a "version:X.Y.Z" field (fields are separated
// by tabs or spaces, as minisign's own "timestamp:…\tfile:…" are). Nothing when there is no such
// field, when it is empty, or when two such fields disagree.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// The signature covers the installer's bytes and the trusted comment, not the update
// description: only the version written into the comment when the release was signed tells an
// old, genuinely signed installer from the new one it is offered as. Succeeds when that version
// is exactly the offered one and strictly newer than the running one.
Expected<void, std::string> check_signed_version(std::string_view trusted_comment, const UpdateDescription& offer,
                                                 const std::string& running_version);

// The installer's bytes, only when their signature was made by the release key over exactly
// these bytes and its intact trusted comment names the offered version (check_signed_version);
// a comment that does not is refused before anything is downloaded. `observer` sees the
// download as it goes.
Expected<std::string, std::string> download_release(const UpdateConfig& config,
                                                    const UpdateDescription& offer,
                                                    const std::atomic<bool>& stop,
                                                    const FetchObserver& observer);

}  // namespace dw
