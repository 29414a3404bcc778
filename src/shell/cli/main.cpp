// dustwick-cli: the back end's scans and its clean from a terminal, a script or a timer.
//
//   dustwick-cli version | junk | large DIR | dupes DIR | space DIR | clean --from FILE|- | clean --junk
//                | apps | startup list|enable NAME|disable NAME | settings get [KEY]|set KEY VALUE   [--json]
//
// Parses the command line and runs one subcommand (cli_commands.hpp). Nothing of the back end
// starts before the line parsed, so --help and version answer at once. Exit statuses are in
// exit_status.hpp.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "shell/cli/cli_commands.hpp"
#include "shell/cli/cli_session.hpp"
#include "shell/cli/cli_system.hpp"
#include "shell/cli/exit_status.hpp"

namespace {

using namespace dw::cli;

// Every subcommand except version gets --json. All of them bind it to the same Output, and only
// the subcommand that was chosen can set it.
CLI::App* add_command(CLI::App& app, const char* name, const char* what, Output& out, bool json = true) {
    CLI::App* command = app.add_subcommand(name, what);
    if (json) command->add_flag("--json", out.json, "Print the command's reply as JSON, exactly as the page gets it");
    return command;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Finds junk, large files and duplicates, and removes what you choose.", "dustwick-cli"};
    // Exactly one subcommand must be given. Giving none is a parse error with status 2.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 done, 1 failed, 2 usage error, 3 done with some items not removed, "
        "130 stopped by Ctrl+C.");

    Output out;
    add_command(app, "version", "Print the program's version", out, false);
    add_command(app, "junk", "Scan the system's junk locations (caches, logs, trash)", out);

    // --min-size and --older-than are kept as typed. run_large parses them before starting the
    // back end.
    LargeOptions large;
    CLI::App* large_command = add_command(app, "large", "List the large files in a folder", out);
    large_command->add_option("DIR", large.folder, "The folder to scan")->required();
    large_command->add_option("--min-size", large.min_size, "Smallest size listed, e.g. 500M or 1.5G (default 50M)");
    large_command->add_option("--older-than", large.older_than,
                              "Only files unchanged for at least this many days, e.g. 90d");

    std::string dupes_folder;
    CLI::App* dupes_command = add_command(app, "dupes", "Find files with the same content in a folder", out);
    dupes_command->add_option("DIR", dupes_folder, "The folder to scan")->required();

    SpaceOptions space;
    CLI::App* space_command = add_command(app, "space", "Show what takes the space in a folder", out);
    space_command->add_option("DIR", space.folder, "The folder to scan")->required();
    // The range check makes the parser reject a depth or top outside these bounds with status 2.
    space_command->add_option("--depth", space.depth, "Levels of folders shown (default 1)")->check(CLI::Range(1, 64));
    space_command->add_option("--top", space.top, "Entries shown of each folder (default 20)")
        ->check(CLI::Range(1, 100000));

    CleanOptions clean;
    CLI::App* clean_command = add_command(app, "clean", "Remove what a scan's report lists, after showing it", out);
    clean_command->add_option("--from", clean.from,
                              "The report to clean: a file written with --json, or - for standard input");
    clean_command->add_flag("--junk", clean.junk,
                            "Scan the junk locations and clean the categories selected by default");
    // The parser checks --keep and --mode against their lists, so a typo fails before the back end
    // starts.
    clean_command
        ->add_option("--keep", clean.keep,
                     "Which copy of each duplicate set stays: first or last (in the report's order)")
        ->check(CLI::IsMember({"first", "last"}));
    clean_command->add_option("--mode", clean.mode, "trash or permanent (default: the setting)")
        ->check(CLI::IsMember({"trash", "permanent"}));
    clean_command->add_flag("--yes,-y", clean.yes, "Clean without asking");
    clean_command->add_flag("--dry-run,-n", clean.dry_run, "Show what would be removed, remove nothing");
    clean_command->footer(
        "The paths must lie inside the folder the report was made for; protected folders "
        "(the file system's root, your home's parents) are refused.");

    add_command(app, "apps", "List the installed applications", out);

    StartupOptions startup;
    CLI::App* startup_command = add_command(app, "startup", "List the programs started at login, or switch one", out);
    // startup needs one of list, enable or disable. The chosen one records itself in
    // startup.action.
    startup_command->require_subcommand(1);
    // --json may come after the action too ("startup list --json").
    startup_command->add_subcommand("list", "List the startup items")->fallthrough()->final_callback([&] {
        startup.action = "list";
    });
    // enable and disable are built the same way and share startup.name. action is captured by
    // value, so each callback stores its own word.
    for (const char* action : {"enable", "disable"}) {
        CLI::App* switching = startup_command->add_subcommand(
            action, std::string(action == std::string("enable") ? "Start" : "Stop starting") + " an item at login");
        switching->add_option("NAME", startup.name, "The item's name or id")->required();
        switching->fallthrough()->final_callback([&startup, action] { startup.action = action; });
    }

    SettingsOptions settings;
    CLI::App* settings_command = add_command(app, "settings", "Show or change the settings the page shows", out);
    settings_command->require_subcommand(1);
    // KEY is optional here. An empty key makes run_settings print every setting.
    CLI::App* get = settings_command->add_subcommand("get", "Show every setting, or one");
    get->add_option("KEY", settings.key, "A setting's key, e.g. defaultCleanMode");
    get->fallthrough()->final_callback([&] { settings.action = "get"; });
    CLI::App* set = settings_command->add_subcommand("set", "Change one setting");
    set->add_option("KEY", settings.key, "A setting's key, e.g. defaultCleanMode")->required();
    set->add_option("VALUE", settings.value, "Its new value: true/false, a whole number or a text")->required();
    set->fallthrough()->final_callback([&] { settings.action = "set"; });

    // The parser reports a mistyped command as a missing one; name what was typed instead.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands([&](CLI::App* sub) { return sub->check_name(argv[1]); }).empty()) {
        std::fprintf(stderr, "dustwick-cli: unknown command \"%s\" (see dustwick-cli --help)\n", argv[1]);
        return kUsage;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Every other parse mistake is reported on one line with status 2.
        std::fprintf(stderr, "dustwick-cli: %s (see dustwick-cli --help)\n", e.what());
        return kUsage;
    }

    // version returns before catch_interrupt and before any session is built.
    if (app.got_subcommand("version")) return run_version();
    // Installed before any back end starts, so from here on Ctrl+C or SIGTERM sets interrupted
    // instead of ending the process.
    catch_interrupt(interrupted);
    if (app.got_subcommand("junk")) return run_junk(out);
    if (app.got_subcommand(large_command)) return run_large(out, large);
    if (app.got_subcommand(dupes_command)) return run_dupes(out, dupes_folder);
    if (app.got_subcommand(space_command)) return run_space(out, space);
    if (app.got_subcommand(clean_command)) return run_clean(out, clean);
    if (app.got_subcommand("apps")) return run_apps(out);
    if (app.got_subcommand(startup_command)) return run_startup(out, startup);
    if (app.got_subcommand(settings_command)) return run_settings(out, settings);
    // Reached only if none of the branches above matched. It is reported as a usage error.
    return kUsage;
}
