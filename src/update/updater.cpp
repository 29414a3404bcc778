/*
 * Implements the update service the shell calls: check_for_update fetches and reads the
 * description and keeps only a strictly newer offer, and download_release reads the offer's
 * signature, checks the version in its trusted comment, downloads the installer and verifies it
 * against the release key. Both start from release_key, which fails when the key or endpoint
 * setting is empty, so such a build reports updates switched off before any network use.
 * signed_version and check_signed_version bind the signature to one version, since it does not
 * cover the description.
 */
#include "update/updater.hpp"

#include <algorithm>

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

// Splits on spaces and tabs; empty fields from repeated separators fail the prefix test and are
// skipped. "file:a\tversion:1.2.0" gives "1.2.0"; "version:1.2.0 version:1.3.0" and "version:"
// give nothing; "versions:1" does not match.
std::optional<std::string> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view kField = "version:";
    std::optional<std::string> found;
    std::size_t at = 0;
    while (at < trusted_comment.size()) {
        // find_first_of yields npos after the last field; min turns it into the size, so at then
        // passes the end and the loop stops.
        const std::size_t end = std::min(trusted_comment.find_first_of(" \t", at), trusted_comment.size());
        const std::string_view field = trusted_comment.substr(at, end - at);
        at = end + 1;
        if (field.substr(0, kField.size()) != kField) continue;
        const std::string_view value = field.substr(kField.size());
        // An empty value or a disagreeing repeat rejects the whole comment rather than choosing
        // one.
        if (value.empty() || (found && *found != value)) return std::nullopt;
        found = std::string(value);
    }
    return found;
}

Expected<void, std::string> check_signed_version(std::string_view trusted_comment, const UpdateDescription& offer,
                                                 const std::string& running_version) {
    auto version = signed_version(trusted_comment);
    if (!version)
        return fail(std::string(
            "The update's signature does not name the version it was made for, so it cannot be told "
            "from an older release. Nothing was installed."));
    // An exact string comparison: "v1.2.0" against "1.2.0" fails even though both could read as
    // the same version.
    if (*version != offer.version)
        return fail("The update's signature is for version " + *version + ", not the offered " + offer.version +
                    ". Nothing was installed.");
    auto signed_semver = parse_semver(*version);
    auto running = parse_semver(running_version);
    // A version that cannot be parsed on either side fails just as one that is not newer does.
    if (!signed_semver || !running || compare_semver(*signed_semver, *running) <= 0)
        return fail("The update's signature is for version " + *version + ", which is not newer than the running " +
                    running_version + ". Nothing was installed.");
    return {};
}

Json offer_to_json(const UpdateDescription& offer, const std::string& current_version) {
    return Json{{"version", offer.version},
                {"currentVersion", current_version},
                {"date", offer.pub_date ? Json(*offer.pub_date) : Json()},
                {"body", offer.notes}};
}

Expected<std::optional<UpdateDescription>, std::string> check_for_update(
    const UpdateConfig& config, const std::atomic<bool>& stop) {
    // Only the key's readability matters here; its value is not used.
    if (auto key = release_key(config); !key) return fail(std::move(key).error());
    auto running = parse_semver(config.current_version);
    if (!running)
        return fail("This build's version `" + config.current_version +
                    "` is not a semantic version.");

    auto text = fetch_update_file(config.endpoint, config.description_limits, stop);
    if (!text) return fail(std::move(text).error());
    auto description = read_update_description(*text, config.platform_key);
    if (!description) return fail(std::move(description).error());
    // An equal or older version is a successful empty result, not a failure.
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
    // Checked before the download, as the comment is at hand; the verification after it proves
    // that the release key wrote this comment.
    if (auto bound = check_signed_version(signature->trusted_comment, offer, config.current_version); !bound)
        return fail(std::move(bound).error());

    auto bytes = fetch_update_file(offer.url, config.download_limits, stop, observer);
    if (!bytes) return fail(std::move(bytes).error());
    // A failed verification discards the downloaded bytes, so only bytes that passed it are
    // returned.
    if (auto verified = verify_minisign(*key, *signature, *bytes); !verified)
        return fail(verified.error());
    return bytes;
}

}  // namespace dw
