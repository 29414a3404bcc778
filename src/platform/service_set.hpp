// The platform services every shell offers, as one set for every system: each system names only
// its concrete types and how the ones that need others are built (linux/linux_services.hpp,
// windows/windows_services.hpp).
//
//   ServiceTypes         the concrete type of each service, as a system names them
//   ServiceSet<System>   owns one of each service, built in order, and hands them out as Services
//   current_executable   the full path of the running program, what a set is built for
#pragma once

#include <filesystem>

#include "platform/environment.hpp"
#include "platform/services.hpp"

namespace dw {

// The concrete type of each service, in the order a set builds them; `Own` is what only that
// system keeps (Linux: the program's desktop files; Windows: the registry).
template <class OwnT, class FoldersT, class LinksT, class AutostartT, class BinT, class InstallerT, class LauncherT>
struct ServiceTypes {
    using Own = OwnT;
    using Folders = FoldersT;
    using Links = LinksT;
    using Autostart = AutostartT;
    using Bin = BinT;
    using Installer = InstallerT;
    using Launcher = LauncherT;
};

// `System` derives from ServiceTypes and builds each service that needs more than its type, from
// the executable and what was built before it: `own(executable)` first, then
// `folders(environment)`, `autostart(own, folders, executable)`, `recycle_bin(folders)` and
// `installer(executable)`. `registry(own)` is null where the system has none.
template <class System>
class ServiceSet {
public:
    explicit ServiceSet(const std::filesystem::path& executable)
        : own_(System::own(executable)),
          folders_(System::folders(environment_)),
          autostart_(System::autostart(own_, folders_, executable)),
          recycle_bin_(System::recycle_bin(folders_)),
          installer_(System::installer(executable)) {}
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;

    // The services, with `notifier` where the shell has one (the window does, the web shell not).
    Services services(Notifier* notifier = nullptr) {
        Services s;
        s.environment = &environment_;
        s.folders = &folders_;
        s.autostart = &autostart_;
        s.links = &links_;
        s.notifier = notifier;
        s.recycle_bin = &recycle_bin_;
        s.installer = &installer_;
        s.registry = System::registry(own_);
        s.launcher = &launcher_;
        return s;
    }

    const KnownFolders& folders() const { return folders_; }
    const Environment& environment() const { return environment_; }

protected:
    const typename System::Own& own() const { return own_; }

private:
    typename System::Own own_;
    ProcessEnvironment environment_;
    typename System::Folders folders_;
    typename System::Links links_;
    typename System::Autostart autostart_;
    typename System::Bin recycle_bin_;
    typename System::Installer installer_;
    typename System::Launcher launcher_;
};

// Linux: what "/proc/self/exe" names (executable_from_link); Windows: GetModuleFileNameW.
std::filesystem::path current_executable();

}  // namespace dw
