#include "update/updater.hpp"

#include "update/minisign.hpp"

namespace dw {
namespace {

Expected<MinisignPublicKey, std::string> release_key(const UpdateConfig& config) {
    if (config.public_key.empty() || config.endpoint.empty())
        return fail(std::string(kUpdatesSwitchedOff));
    auto key = read_public_key_setting(config.public_key);
    if (!key) return fail("This build of Dustwick cannot check updates: " + key.error());
    return key;
}

}  // namespace

Json offer_to_json(const UpdateDescription& offer, const std::string& current_version) {
    return Json{{"version", offer.version},
                {"currentVersion", current_version},
                {"date", offer.pub_date ? Json(*offer.pub_date) : Json()},
                {"body", offer.notes}};
}

Expected<std::optional<UpdateDescription>, std::string> check_for_update(
    const UpdateConfig& config, const std::atomic<bool>& stop) {
    if (auto key = release_key(config); !key) return fail(std::move(key).error());
    auto running = parse_semver(config.current_version);
    if (!running)
        return fail("This build's version `" + config.current_version +
                    "` is not a semantic version.");

    auto text = fetch_update_file(config.endpoint, config.description_limits, stop);
    if (!text) return fail(std::move(text).error());
    auto description = read_update_description(*text, config.platform_key);
    if (!description) return fail(std::move(description).error());
    if (compare_semver(description->semver, *running) <= 0)
        return std::optional<UpdateDescription>{};
    return std::optional<UpdateDescription>{std::move(*description)};
}

Expected<std::string, std::string> download_release(const UpdateConfig& config,
                                                    const UpdateDescription& offer,
                                                    const std::atomic<bool>& stop,
                                                    const FetchObserver& observer) {
    auto key = release_key(config);
    if (!key) return fail(std::move(key).error());
    // A signature that cannot be read is refused before anything is downloaded.
    auto signature = read_signature_setting(offer.signature);
    if (!signature) return fail(std::move(signature).error());

    auto bytes = fetch_update_file(offer.url, config.download_limits, stop, observer);
    if (!bytes) return fail(std::move(bytes).error());
    if (auto verified = verify_minisign(*key, *signature, *bytes); !verified)
        return fail(verified.error());
    return bytes;
}

}  // namespace dw
