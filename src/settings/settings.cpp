#include "settings/settings.hpp"

#include <set>

namespace dw {
namespace {

constexpr std::string_view kFields[] = {"scheduleEnabled",  "intervalHours",    "thresholdBytes",
                                        "launchAtLogin",    "minimiseToTray",   "defaultCleanMode",
                                        "telemetryEnabled", "autoCheckUpdates"};

template <typename T>
DecodeResult read_into(const Json& v, T& out) {
    auto r = Decoder<T>::decode(v);
    if (!r) return fail(std::move(r).error());
    out = std::move(r).value();
    return {};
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
        DecodeResult r;
        switch (*index) {
            case 0: r = read_into(value, s.schedule_enabled); break;
            case 1: r = read_into(value, s.interval_hours); break;
            case 2: r = read_into(value, s.threshold_bytes); break;
            case 3: r = read_into(value, s.launch_at_login); break;
            case 4: r = read_into(value, s.minimise_to_tray); break;
            case 5: r = read_into(value, s.default_clean_mode); break;
            case 6: r = read_into(value, s.telemetry_enabled); break;
            case 7: r = read_into(value, s.auto_check_updates); break;
        }
        if (!r) return fail(r.error());
    }
    if (auto missing = fields.first_missing()) return fail(*missing);
    return s;
}

Expected<Settings, std::string> parse_settings_text(std::string_view text) {
    // The JSON reader would skip a byte-order mark silently; a mark is not JSON whitespace.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        return fail(std::string("byte-order mark"));

    std::set<std::string> top_keys;
    std::string duplicate;
    auto watch_keys = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1 && duplicate.empty()) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (!top_keys.insert(key).second) duplicate = key;
        }
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), watch_keys, /*allow_exceptions=*/false);
    if (value.is_discarded()) return fail(std::string("not a JSON document"));
    if (!duplicate.empty()) return fail("duplicate field `" + duplicate + "`");
    return Decoder<Settings>::decode(value);
}

}  // namespace dw
