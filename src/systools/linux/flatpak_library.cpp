#include "systools/linux/flatpak_library.hpp"

#include <dlfcn.h>

namespace dw {

namespace {

template <typename Function>
bool resolve(void* handle, const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(dlsym(handle, name));
    return slot != nullptr;
}

}  // namespace

std::optional<FlatpakLibrary> load_flatpak_library(const char* soname) {
    // RTLD_LOCAL keeps its symbols out of the global scope, where they could satisfy lookups of
    // libraries loaded later.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    FlatpakLibrary f;
    const bool complete =
        resolve(handle, "flatpak_installation_new_user", f.installation_new_user) &&
        resolve(handle, "flatpak_get_system_installations", f.get_system_installations) &&
        resolve(handle, "flatpak_installation_list_installed_refs_by_kind",
                f.installation_list_installed_refs_by_kind) &&
        resolve(handle, "flatpak_installation_get_is_user", f.installation_get_is_user) &&
        resolve(handle, "flatpak_installation_get_id", f.installation_get_id) &&
        resolve(handle, "flatpak_ref_get_name", f.ref_get_name) &&
        resolve(handle, "flatpak_ref_format_ref", f.ref_format_ref) &&
        resolve(handle, "flatpak_installed_ref_get_appdata_name", f.installed_ref_get_appdata_name) &&
        resolve(handle, "flatpak_installed_ref_get_appdata_version", f.installed_ref_get_appdata_version) &&
        resolve(handle, "flatpak_installed_ref_get_deploy_dir", f.installed_ref_get_deploy_dir) &&
        resolve(handle, "flatpak_installed_ref_get_installed_size", f.installed_ref_get_installed_size);
    // Never closed, not even when incomplete: GObject types a library registers cannot be
    // unregistered, and objects handed out keep pointing into it.
    if (!complete) return std::nullopt;
    return f;
}

const FlatpakLibrary* flatpak_library() {
    // A function-local static is initialised exactly once even when threads race to it.
    static const std::optional<FlatpakLibrary> library = load_flatpak_library("libflatpak.so.0");
    return library ? &*library : nullptr;
}

}  // namespace dw
