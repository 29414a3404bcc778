#include "settings/settings.hpp"

#include <set>

namespace dw {
namespace {

constexpr std::string_view kFields[] = {"scheduleEnabled",  "intervalHours",    "thresholdBytes",
                                        "launchAtLogin",    "minimiseToTray",   "defaultCleanMode",
                                        "telemetryEnabled", "autoCheckUpdates"};
constexpr std::size_t kTelemetryField = 6;

template <typename T>
DecodeResult read_into(const Json& v, T& out) {
    auto r = Decoder<T>::decode(v);
    if (!r) return fail(std::move(r).error());
    out = std::move(r).value();
    return {};
}

// One field of the record, by its place in kFields. `s` is left as it was on failure.
DecodeResult read_field(std::size_t index, const Json& v, Settings& s) {
    switch (index) {
        case 0: return read_into(v, s.schedule_enabled);
        case 1: return read_into(v, s.interval_hours);
        case 2: return read_into(v, s.threshold_bytes);
        case 3: return read_into(v, s.launch_at_login);
        case 4: return read_into(v, s.minimise_to_tray);
        case 5: return read_into(v, s.default_clean_mode);
        case 6: return read_into(v, s.telemetry_enabled);
        case 7: return read_into(v, s.auto_check_updates);
    }
    return {};
}

bool starts_with_bom(std::string_view text) {
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

// The text as one JSON value (discarded when it is not JSON), and the top-level keys that
// occur more than once: the reader keeps only one of their values, and which one is not ours
// to guess.
struct ParsedText {
    Json value;
    std::set<std::string> duplicates;
};

ParsedText parse_text(std::string_view text) {
    ParsedText out;
    std::set<std::string> top_keys;
    auto watch_keys = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (!top_keys.insert(key).second) out.duplicates.insert(key);
        }
        return true;
    };
    out.value = Json::parse(text.begin(), text.end(), watch_keys, /*allow_exceptions=*/false);
    return out;
}

}  // namespace

Json settings_to_json(const Settings& s) {
    Json j = Json::object();
    j["scheduleEnabled"] = s.schedule_enabled;
    j["intervalHours"] = s.interval_hours;
    j["thresholdBytes"] = s.threshold_bytes;
    j["launchAtLogin"] = s.launch_at_login;
    j["minimiseToTray"] = s.minimise_to_tray;
    j["defaultCleanMode"] = s.default_clean_mode;
    j["telemetryEnabled"] = s.telemetry_enabled;
    j["autoCheckUpdates"] = s.auto_check_updates;
    return j;
}

std::string settings_file_text(const Settings& s) { return settings_to_json(s).dump(2); }

Expected<Settings, std::string> Decoder<Settings>::decode(const Json& v) {
    if (!v.is_object()) return fail(invalid_type(v, wanted));
    Settings s;
    FieldReader fields({std::begin(kFields), std::end(kFields)});
    for (const auto& [key, value] : v.items()) {
        auto index = fields.take(key);
        if (!index) continue;
        if (auto r = read_field(*index, value, s); !r) return fail(r.error());
    }
    if (auto missing = fields.first_missing()) return fail(*missing);
    return s;
}

Settings settings_for_unreadable_file() {
    Settings s;
    s.telemetry_enabled = false;
    return s;
}

SettingsReading read_settings_text(std::string_view text) {
    // An editor that saves with a byte-order mark has not damaged the record.
    if (starts_with_bom(text)) text.remove_prefix(3);
    ParsedText parsed = parse_text(text);
    SettingsReading out;
    if (parsed.value.is_discarded() || !parsed.value.is_object()) {
        out.settings = settings_for_unreadable_file();
        out.unread.assign(std::begin(kFields), std::end(kFields));
        return out;
    }
    out.is_object = true;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const std::string key(kFields[i]);
        auto it = parsed.value.find(key);
        const bool readable = it != parsed.value.end() && !parsed.duplicates.contains(key) &&
                              read_field(i, *it, out.settings).has_value();
        if (readable) continue;
        out.unread.push_back(kFields[i]);
        // The user may have switched usage events off in the value we cannot read: only a
        // clear "true" turns them on.
        if (i == kTelemetryField) out.settings.telemetry_enabled = false;
    }
    return out;
}

Expected<Settings, std::string> parse_settings_text(std::string_view text) {
    // The JSON reader would skip a byte-order mark silently; a mark is not JSON whitespace.
    if (starts_with_bom(text)) return fail(std::string("byte-order mark"));
    ParsedText parsed = parse_text(text);
    if (parsed.value.is_discarded()) return fail(std::string("not a JSON document"));
    if (!parsed.duplicates.empty()) return fail("duplicate field `" + *parsed.duplicates.begin() + "`");
    return Decoder<Settings>::decode(parsed.value);
}

}  // namespace dw
