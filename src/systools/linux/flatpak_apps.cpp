#include "systools/linux/flatpak_apps.hpp"

#include <cctype>
#include <memory>

#include "fs/file_time.hpp"
#include "fs/path_query.hpp"
#include "fs/utf8.hpp"
#include "fs/walk.hpp"
#include "systools/linux/flatpak_library.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

bool is_plain_word(std::string_view word) {
    if (word.empty()) return false;
    for (unsigned char c : word)
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/' || c == '=' || c == ':' || c == '+' ||
              c == '@'))
            return false;
    return true;
}

// Single quotes keep every character as it is; a quote itself is closed, escaped and reopened.
std::string shell_word(std::string_view word) {
    if (is_plain_word(word)) return std::string(word);
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string text_of(const char* value) { return value ? dw::fs::utf8::sanitize(value) : std::string(); }

AppLeftover measure_leftover(const stdfs::path& folder) {
    AppLeftover leftover{folder, 0, 0, true};
    dw::fs::walk_tree(folder, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        if (!item.is_error() && item.kind == dw::fs::EntryKind::File) {
            leftover.bytes += item.size;
            ++leftover.files;
        }
        return dw::fs::WalkControl::Continue;
    });
    return leftover;
}

template <typename T>
struct GObjectUnref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
struct PtrArrayUnref {
    void operator()(GPtrArray* a) const {
        if (a) g_ptr_array_unref(a);
    }
};

void append_installation_apps(const FlatpakLibrary& flatpak, FlatpakInstallation* installation,
                              const std::optional<stdfs::path>& home, std::vector<InstalledApp>& out) {
    GError* error = nullptr;
    std::unique_ptr<GPtrArray, PtrArrayUnref> refs(
        flatpak.installation_list_installed_refs_by_kind(installation, FLATPAK_REF_KIND_APP, nullptr, &error));
    if (!refs) {
        if (error) g_error_free(error);
        return;
    }
    const bool user = flatpak.installation_get_is_user(installation);
    const std::string installation_id = text_of(flatpak.installation_get_id(installation));
    const auto now = dw::fs::now_file_time();
    for (guint i = 0; i < refs->len; ++i) {
        auto* installed = static_cast<FlatpakInstalledRef*>(g_ptr_array_index(refs.get(), i));
        // The checked cast would call flatpak_ref_get_type, one more function to resolve; an
        // installed ref is a ref by construction (its parent instance comes first).
        auto* ref = reinterpret_cast<FlatpakRef*>(installed);
        const std::string app_id = text_of(flatpak.ref_get_name(ref));
        gchar* formatted = flatpak.ref_format_ref(ref);
        const std::string full_ref = text_of(formatted);
        g_free(formatted);

        InstalledApp app;
        app.id = "flatpak:" + (user ? std::string("user") : installation_id) + ":" + full_ref;
        const std::string appdata_name = text_of(flatpak.installed_ref_get_appdata_name(installed));
        app.name = appdata_name.empty() ? app_id : appdata_name;
        const std::string version = text_of(flatpak.installed_ref_get_appdata_version(installed));
        if (!version.empty()) app.version = version;
        app.path = text_of(flatpak.installed_ref_get_deploy_dir(installed));
        app.app_bytes = flatpak.installed_ref_get_installed_size(installed);
        if (!app.path.empty())
            if (auto deployed = dw::fs::read_attributes(app.path))
                app.modified_days_ago = dw::fs::whole_days_between(deployed->last_write, now);
        // The data folder is the user's whichever installation holds the application. Only a real
        // folder counts: a link there would offer whatever it points to for cleaning.
        if (home && !app_id.empty() && app_id.find('/') == std::string::npos) {
            const stdfs::path data = *home / ".var" / "app" / app_id;
            auto attributes = dw::fs::read_attributes(data);
            if (attributes && attributes->kind == dw::fs::EntryKind::Directory) {
                app.leftovers.push_back(measure_leftover(data));
                app.leftover_bytes = app.leftovers.back().bytes;
            }
        }
        app.uninstall_command = flatpak_uninstall_command(user, installation_id, full_ref);
        app.removable = true;
        out.push_back(std::move(app));
    }
}

// Where libflatpak looks, read the way it reads it: the variable when it is set and not empty.
stdfs::path installation_dir(const char* variable, const stdfs::path& otherwise) {
    const char* value = g_getenv(variable);
    return value && *value ? stdfs::path(value) : otherwise;
}

// An installation that has been used has its repository; one that has none holds nothing yet.
bool holds_installation(const stdfs::path& dir) { return dw::fs::is_existing_directory(dir / "repo"); }

// The user's installation: $FLATPAK_USER_DIR, else "flatpak" in the user's data folder.
stdfs::path flatpak_user_installation_dir() {
    return installation_dir("FLATPAK_USER_DIR", stdfs::path(g_get_user_data_dir()) / "flatpak");
}

// The default system installation: $FLATPAK_SYSTEM_DIR, else the place every distribution builds
// libflatpak with.
stdfs::path flatpak_system_installation_dir() { return installation_dir("FLATPAK_SYSTEM_DIR", "/var/lib/flatpak"); }

}  // namespace

std::string flatpak_uninstall_command(bool user, std::string_view installation_id, std::string_view ref) {
    std::string where;
    if (user)
        where = "--user";
    else if (installation_id.empty() || installation_id == "default")
        where = "--system";
    else
        where = shell_word("--installation=" + std::string(installation_id));
    return "flatpak uninstall " + where + " -y --noninteractive " + shell_word(ref);
}

std::vector<InstalledApp> list_flatpak_apps(const std::optional<stdfs::path>& home) {
    std::vector<InstalledApp> apps;
    // Without libflatpak (not installed, or a build lacking a function used here) there is no
    // Flatpak to list: the answer is the same as on a machine without Flatpak, never a failure.
    const FlatpakLibrary* flatpak = flatpak_library();
    if (!flatpak) return apps;
    GError* error = nullptr;
    // Opening an installation creates its repository when it has none, so a home without
    // Flatpak would get one just for being looked at: absent installations are skipped instead.
    if (holds_installation(flatpak_user_installation_dir())) {
        std::unique_ptr<FlatpakInstallation, GObjectUnref<FlatpakInstallation>> user(
            flatpak->installation_new_user(nullptr, &error));
        if (user) {
            append_installation_apps(*flatpak, user.get(), home, apps);
        } else if (error) {
            g_clear_error(&error);
        }
    }
    // The system installations are opened all at once; the default one stands for them all.
    if (holds_installation(flatpak_system_installation_dir())) {
        std::unique_ptr<GPtrArray, PtrArrayUnref> system(flatpak->get_system_installations(nullptr, &error));
        if (system) {
            for (guint i = 0; i < system->len; ++i)
                append_installation_apps(
                    *flatpak, static_cast<FlatpakInstallation*>(g_ptr_array_index(system.get(), i)), home, apps);
        } else if (error) {
            g_clear_error(&error);
        }
    }
    return apps;
}

}  // namespace dw
