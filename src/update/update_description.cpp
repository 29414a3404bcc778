/*
 * Reads update-description JSON text into an UpdateDescription for one platform, stopping at the
 * first problem with a sentence for the user. The order of checks is: a JSON object, a `version`
 * text that parse_semver accepts, optional `notes` and `pub_date` texts, a `platforms` object, the
 * entry for the platform key, then non-empty `url` and `signature` texts. optional_text treats
 * null as absent and refuses any other non-text value.
 */
#include "update/update_description.hpp"

#include "bridge/json.hpp"

namespace dw {
namespace {

// A member that must be a text when present; nothing when absent (or null).
Expected<std::optional<std::string>, std::string> optional_text(const Json& object, const char* key,
                                                                std::string_view where) {
    auto it = object.find(key);
    // Null counts as absent, so "notes": null is accepted like a missing member.
    if (it == object.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string())
        return fail("The update description's " + std::string(where) + "`" + key +
                    "` is not a text.");
    return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace

std::string platform_not_found(std::string_view platform_key) {
    return "the platform `" + std::string(platform_key) +
           "` was not found in the response `platforms` object";
}

Expected<UpdateDescription, std::string> read_update_description(std::string_view json_text,
                                                                 std::string_view platform_key) {
    // Parsing without exceptions: malformed text yields a discarded value, handled like valid JSON
    // that is not an object.
    Json doc = Json::parse(json_text.begin(), json_text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(
            std::string("The update description could not be read: it is not a JSON object."));

    UpdateDescription d;
    auto version = optional_text(doc, "version", "");
    if (!version) return fail(std::move(version).error());
    if (!*version) return fail(std::string("The update description has no `version`."));
    auto semver = parse_semver(**version);
    if (!semver)
        return fail("The update description's version `" + **version +
                    "` is not a semantic version.");
    d.version = **version;
    d.semver = std::move(*semver);

    auto notes = optional_text(doc, "notes", "");
    if (!notes) return fail(std::move(notes).error());
    // Missing notes become empty text; the date stays optional so a reply can tell absence apart.
    d.notes = notes->value_or("");
    auto date = optional_text(doc, "pub_date", "");
    if (!date) return fail(std::move(date).error());
    d.pub_date = std::move(*date);

    auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return fail(std::string("The update description has no `platforms` object."));
    auto entry = platforms->find(std::string(platform_key));
    if (entry == platforms->end()) return fail(platform_not_found(platform_key));
    if (!entry->is_object())
        return fail("The update description's platform `" + std::string(platform_key) +
                    "` is not an object.");

    // Ends in a space so sentences read "platform `linux-x86_64` has no `url`." and
    // optional_text's read "platform `linux-x86_64` `url` is not a text."
    const std::string where = "platform `" + std::string(platform_key) + "` ";
    for (auto [key, out] : {std::pair{"url", &d.url}, std::pair{"signature", &d.signature}}) {
        auto value = optional_text(*entry, key, where);
        if (!value) return fail(std::move(value).error());
        // An empty text is refused just like a missing member.
        if (!*value || (*value)->empty())
            return fail("The update description's " + where + "has no `" + key + "`.");
        *out = std::move(**value);
    }
    return d;
}

}  // namespace dw
