/*
 * Lists Flatpak applications and the AppImages in "~/Applications" as one size-sorted listing, and
 * runs the uninstall command chosen from it. run_uninstaller opens a command that names an
 * existing folder, splits any other with split_posix_command and looks up its first word through
 * the launcher. Only a program named "flatpak" is waited for, and its failure text comes from
 * removal_failure_text, built on last_output_line.
 */
#include "systools/linux/linux_app_catalog.hpp"
#include "fs/path_text.hpp"

#include <glib.h>

#include "fs/path_query.hpp"
#include "fs/utf8.hpp"
#include "systools/desktop_entry.hpp"
#include "systools/linux/appimage_apps.hpp"
#include "systools/linux/flatpak_apps.hpp"
#include "systools/startup_folder.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

// The "applications" folder under LocalAppData, or nothing when that folder is unknown, so callers
// leave menu entries out.
std::optional<stdfs::path> menu_entry_folder(const KnownFolders& folders) {
    auto data = folders.find(KnownFolder::LocalAppData);
    if (!data) return std::nullopt;
    return *data / "applications";
}

}  // namespace

// Walks segments back from the end. For "a\nb\n": the segment after the last '\n' is empty, so end
// moves to 3, the next segment is "b", and "b" is returned.
std::string last_output_line(std::string_view output) {
    std::size_t end = output.size();
    while (end > 0) {
        // Progress is redrawn with carriage returns: each redraw counts as a line of its own.
        std::size_t start = output.find_last_of("\r\n", end - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        const std::string clean = dw::fs::utf8::sanitize(output.substr(start, end - start));
        const auto line = trim_white_space(clean);
        if (!line.empty()) return std::string(line);
        // start - 1 steps over the separator. A segment that began at 0 was the first, so the scan
        // stops.
        end = start == 0 ? 0 : start - 1;
    }
    return {};
}

std::string removal_failure_text(const ProgramEnd& end) {
    std::string text = "Flatpak could not remove the application (";
    // When the program did not exit normally, status carries the signal number.
    text += end.exited ? "exit status " + std::to_string(end.status) : "stopped by signal " + std::to_string(end.status);
    text += ")";
    const std::string line = last_output_line(end.output);
    return line.empty() ? text + "." : text + ": " + line;
}

Expected<std::vector<std::string>, std::string> split_posix_command(const std::string& text) {
    gint argc = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(text.c_str(), &argc, &argv, &error)) {
        std::string message = error ? error->message : "it is empty";
        if (error) g_error_free(error);
        return fail("The uninstall command could not be read: " + message);
    }
    // argv is copied into strings before g_strfreev frees the vector and every word in it.
    std::vector<std::string> words(argv, argv + argc);
    g_strfreev(argv);
    return words;
}

std::vector<stdfs::path> linux_app_clean_roots(const KnownFolders& folders) {
    std::vector<stdfs::path> candidates;
    if (auto home = folders.find(KnownFolder::Profile)) {
        candidates.push_back(*home / "Applications");
        candidates.push_back(*home / ".var" / "app");
    }
    if (auto menu = menu_entry_folder(folders)) candidates.push_back(*menu);
    std::vector<stdfs::path> roots;
    for (auto& c : candidates)
        if (dw::fs::is_existing_directory(c)) roots.push_back(std::move(c));
    return roots;
}

AppListing LinuxAppCatalog::list_apps() const {
    AppListing listing;
    listing.note = std::string(kLinuxAppsNote);
    const auto home = folders_.find(KnownFolder::Profile);
    // Flatpak applications are listed even without a home; AppImages need it.
    listing.apps = list_flatpak_apps(home);
    if (home) {
        auto appimages = list_appimages(*home / "Applications", menu_entry_folder(folders_));
        listing.apps.insert(listing.apps.end(), appimages.begin(), appimages.end());
    }
    // Sorted after merging, so both sources mix by size.
    sort_apps_by_size(listing.apps);
    return listing;
}

Expected<void, std::string> LinuxAppCatalog::run_uninstaller(const std::string& command) {
    if (!launcher_) return fail(std::string("Starting programs is not available in this version of Dustwick."));
    const stdfs::path as_path = dw::fs::path_from_text(std::string(command));
    // A command that is the path of an existing folder is opened, not run.
    if (dw::fs::is_existing_directory(as_path)) return launcher_->open_folder(stdfs::absolute(as_path));
    // Blank text is caught here, so it gets the plain "no command" message instead of a parse
    // error.
    if (command.find_first_not_of(" \t\n") == std::string::npos)
        return fail(std::string("There is no uninstall command to run."));
    auto words = split_posix_command(command);
    if (!words) return fail(words.error());
    if (words->empty()) return fail(std::string("There is no uninstall command to run."));
    auto program = launcher_->find_program(words->front());
    if (!program) return fail("The uninstaller was not found: " + words->front());
    const std::vector<std::string> arguments(words->begin() + 1, words->end());
    // Flatpak answers no questions here and has no window of its own: the only word the user
    // gets of a removal that failed is what it says before it ends, so it is waited for.
    if (program->filename() != "flatpak") return launcher_->start(*program, arguments);
    auto end = launcher_->run_to_end(*program, arguments);
    if (!end) return fail(end.error());
    // Only a normal exit with status 0 counts as removed. A signal or a non-zero status becomes a
    // failure.
    if (end->exited && end->status == 0) return {};
    return fail(removal_failure_text(*end));
}

}  // namespace dw
