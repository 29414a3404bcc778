// The platform services that commands use, gathered so a shell (or a test) can hand in its own.
#pragma once

namespace dw {

class Environment;
class KnownFolders;
class Autostart;

struct Services {
    Environment* environment = nullptr;
    KnownFolders* folders = nullptr;
    Autostart* autostart = nullptr;
};

}  // namespace dw
