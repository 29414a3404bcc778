// The platform services that commands use, gathered so a shell (or a test) can hand in its own.
// A service a shell does not offer stays null; commands that need it report that plainly.
#pragma once

namespace dw {

class Environment;
class KnownFolders;
class Autostart;
class LinkOpener;
class Notifier;
class RecycleBin;
class UpdateInstaller;
class Registry;
class ProcessLauncher;

struct Services {
    Environment* environment = nullptr;
    KnownFolders* folders = nullptr;
    Autostart* autostart = nullptr;
    LinkOpener* links = nullptr;
    Notifier* notifier = nullptr;
    RecycleBin* recycle_bin = nullptr;
    UpdateInstaller* installer = nullptr;  // none: the program cannot update itself
    Registry* registry = nullptr;  // Windows only
    ProcessLauncher* launcher = nullptr;
};

}  // namespace dw
