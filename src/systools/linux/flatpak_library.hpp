// libflatpak opened on first use instead of linked: linking it makes the dynamic loader map it and
// its whole dependency tree at every start, which costs the command line and the window most of
// their start-up time, for a listing few runs ever ask for.
//
//   FlatpakLibrary          the libflatpak functions the application listing calls
//   load_flatpak_library    opens a library by name and resolves those functions
//   flatpak_library         libflatpak itself, opened once per process on first call
#pragma once

#include <flatpak.h>

#include <optional>

namespace dw {

// Only the types come from the headers; every call goes through these pointers.
struct FlatpakLibrary {
    FlatpakInstallation* (*installation_new_user)(GCancellable*, GError**) = nullptr;
    GPtrArray* (*get_system_installations)(GCancellable*, GError**) = nullptr;
    GPtrArray* (*installation_list_installed_refs_by_kind)(FlatpakInstallation*, FlatpakRefKind, GCancellable*,
                                                           GError**) = nullptr;
    gboolean (*installation_get_is_user)(FlatpakInstallation*) = nullptr;
    const char* (*installation_get_id)(FlatpakInstallation*) = nullptr;
    const char* (*ref_get_name)(FlatpakRef*) = nullptr;
    char* (*ref_format_ref)(FlatpakRef*) = nullptr;
    const char* (*installed_ref_get_appdata_name)(FlatpakInstalledRef*) = nullptr;
    const char* (*installed_ref_get_appdata_version)(FlatpakInstalledRef*) = nullptr;
    const char* (*installed_ref_get_deploy_dir)(FlatpakInstalledRef*) = nullptr;
    guint64 (*installed_ref_get_installed_size)(FlatpakInstalledRef*) = nullptr;
};

// The library `soname` with every function resolved, or nothing when it cannot be opened or lacks
// one of them (an older or foreign build): a half-usable table is never handed out. The library
// stays loaded for the life of the process.
std::optional<FlatpakLibrary> load_flatpak_library(const char* soname);

// "libflatpak.so.0", loaded by the first caller and shared by every thread after it; null on a
// machine without Flatpak, where callers list no Flatpak applications.
const FlatpakLibrary* flatpak_library();

}  // namespace dw
