// The update service: what the page's check and install ask for, without threads or transport.
//
//   offer_to_json        the offer as the page receives it {version, currentVersion, date, body}
//   check_for_update     fetches the description; the offer when it names a newer version
//   download_release     downloads the offer's installer and verifies its signature
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "bridge/json.hpp"
#include "common/result.hpp"
#include "update/update_config.hpp"
#include "update/update_description.hpp"

namespace dw {

Json offer_to_json(const UpdateDescription& offer, const std::string& current_version);

// Nothing when the described version is not strictly newer than the running one.
Expected<std::optional<UpdateDescription>, std::string> check_for_update(
    const UpdateConfig& config, const std::atomic<bool>& stop);

// The installer's bytes, only when their signature was made by the release key over exactly
// these bytes (and its trusted comment is intact). `observer` sees the download as it goes.
Expected<std::string, std::string> download_release(const UpdateConfig& config,
                                                    const UpdateDescription& offer,
                                                    const std::atomic<bool>& stop,
                                                    const FetchObserver& observer);

}  // namespace dw
