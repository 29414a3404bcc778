// apps, startup and settings from the terminal.
#include <algorithm>
#include <cstdio>

#include "shell/cli/cli_commands.hpp"
#include "shell/cli/cli_output.hpp"
#include "shell/cli/cli_session.hpp"
#include "shell/cli/exit_status.hpp"
#include "shell/cli/text_format.hpp"

namespace dw::cli {
namespace {

using Align = Table::Align;

std::string text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::uint64_t number(const Json& j, const char* key) {
    auto it = j.find(key);
    // Unlike the similar helpers in the other files, this one accepts only unsigned JSON numbers.
    // Anything else gives 0.
    return it != j.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

const Json& list(const Json& j, const char* key) {
    static const Json empty = Json::array();
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

// A listing the system cannot give says why instead of showing an empty table.
std::string unsupported_note(const Json& reply) {
    // A reply without "supported" counts as supported. If it is not supported and has no note, the
    // fixed sentence is used.
    if (reply.value("supported", true)) return {};
    const std::string note = text(reply, "note");
    return (note.empty() ? std::string("Not available on this system.") : note) + "\n";
}

std::string apps_view(const Json& reply) {
    if (auto note = unsupported_note(reply); !note.empty()) return note;
    Table table({"NAME", "VERSION", "SIZE", "LEFTOVERS", "CHANGED"},
                {Align::Left, Align::Left, Align::Right, Align::Right, Align::Left});
    std::uint64_t total = 0;
    for (const auto& app : list(reply, "apps")) {
        std::optional<std::uint64_t> age;
        if (auto it = app.find("modifiedDaysAgo"); it != app.end() && it->is_number_unsigned())
            age = it->get<std::uint64_t>();
        // The total adds only appBytes. Leftovers are shown per row but are not summed.
        total += number(app, "appBytes");
        table.add({text(app, "name"), text(app, "version"), format_bytes(number(app, "appBytes")),
                   format_bytes(number(app, "leftoverBytes")), format_age(age)});
    }
    const std::size_t count = list(reply, "apps").size();
    return (count ? table.render() : std::string()) + count_of(count, "app", "apps") + ", " + format_bytes(total) +
           "\n";
}

std::string startup_view(const Json& reply) {
    if (auto note = unsupported_note(reply); !note.empty()) return note;
    Table table({"NAME", "ENABLED", "SOURCE", "COMMAND"}, {Align::Left, Align::Left, Align::Left, Align::Left});
    std::uint64_t enabled = 0;
    for (const auto& item : list(reply, "items")) {
        const bool on = item.value("enabled", false);
        enabled += on ? 1 : 0;
        table.add({text(item, "name"), on ? "yes" : "no", text(item, "source"), text(item, "command")});
    }
    const std::size_t count = list(reply, "items").size();
    return (count ? table.render() : std::string()) + count_of(count, "startup item", "startup items") + ", " +
           format_count(enabled) + " enabled\n";
}

std::string value_text(const Json& value) {
    // Strings print bare, without JSON quotes. Booleans and numbers print as JSON text, such as
    // true or 42.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string settings_view(const Json& reply) {
    Table table({"KEY", "VALUE"}, {Align::Left, Align::Left});
    // One row per key, in the order the reply's object iterates.
    for (const auto& [key, value] : reply.items()) table.add({key, value_text(value)});
    return table.render();
}

// The value typed on the command line, as the key's current value is typed.
Expected<Json, std::string> typed_value(const Json& current, const std::string& key, const std::string& value) {
    if (current.is_boolean()) {
        if (value == "true" || value == "on" || value == "yes") return Json(true);
        if (value == "false" || value == "off" || value == "no") return Json(false);
        return fail(key + " is true or false, not " + value);
    }
    if (current.is_number()) {
        if (value.empty() || value.size() > 19 || !std::all_of(value.begin(), value.end(), ::isdigit))
            return fail(key + " is a whole number, not " + value);
        return Json(std::stoull(value));
    }
    return Json(value);
}

}  // namespace

int run_apps(const Output& out) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    auto reply = session.call("list_apps");
    if (!reply) return report_failure(reply.error());
    print_reply(out, *reply, apps_view);
    // The status here is 0 whatever interrupted holds.
    return kDone;
}

int run_startup(const Output& out, const StartupOptions& options) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    // The listing is fetched for every action. list prints it, and enable and disable use it to
    // resolve NAME to an id.
    auto listing = session.call("list_startup_items");
    if (!listing) return report_failure(listing.error());
    if (options.action == "list") {
        print_reply(out, *listing, startup_view);
        return kDone;
    }
    // NAME is an item's id, or its name when exactly one item has it.
    std::vector<const Json*> named;
    // An id match wins immediately and discards any name matches already collected. For example,
    // two items both named sync and no id equal to sync gives the error listing both ids.
    for (const auto& item : list(*listing, "items")) {
        if (text(item, "id") == options.name) {
            named = {&item};
            break;
        }
        if (text(item, "name") == options.name) named.push_back(&item);
    }
    if (named.empty())
        return report_error("no startup item is named " + options.name + " (see dustwick-cli startup list)");
    if (named.size() > 1) {
        std::string ids;
        for (const Json* item : named) ids += (ids.empty() ? "" : ", ") + text(*item, "id");
        return report_error(options.name + " names " + std::to_string(named.size()) +
                            " startup items: give one's id (" + ids + ")");
    }
    const bool enable = options.action == "enable";
    // The back end always receives the resolved id, never the name that was typed.
    auto reply = session.call("set_startup_enabled", Json{{"id", text(*named[0], "id")}, {"enabled", enable}});
    if (!reply) return report_failure(reply.error());
    // The text view ignores the reply and uses the item's name from the listing. --json still
    // prints the reply itself.
    print_reply(out, *reply, [&](const Json&) {
        return text(*named[0], "name") + (enable ? " starts at login.\n" : " no longer starts at login.\n");
    });
    return kDone;
}

int run_settings(const Output& out, const SettingsOptions& options) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    // The current settings are fetched first. get prints from them, and set uses them to learn the
    // key's type and to build the whole object to save.
    auto settings = session.call("get_settings");
    if (!settings) return report_failure(settings.error());
    if (options.action == "get") {
        if (options.key.empty()) {
            print_reply(out, *settings, settings_view);
            return kDone;
        }
        auto it = settings->find(options.key);
        // An unknown key is a usage error, status 2, not a failure.
        if (it == settings->end()) return report_usage("no setting is named " + options.key);
        print_reply(out, *it, [](const Json& v) { return value_text(v) + "\n"; });
        return kDone;
    }
    auto it = settings->find(options.key);
    if (it == settings->end()) return report_usage("no setting is named " + options.key);
    auto value = typed_value(*it, options.key, options.value);
    if (!value) return report_usage(value.error());
    // save_settings receives the full settings object with only this key changed, so the other
    // settings are sent back as they were read.
    Json changed = *settings;
    changed[options.key] = *value;
    auto reply = session.call("save_settings", Json{{"newSettings", changed}});
    if (!reply) return report_failure(reply.error());
    // The confirmation prints the value as it was converted, so "on" shows as true.
    print_reply(out, *reply, [&](const Json&) { return options.key + " = " + value_text(*value) + "\n"; });
    return kDone;
}

}  // namespace dw::cli
