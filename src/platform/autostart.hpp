// Launch at login for the current user: registration of the running executable, no arguments.
#pragma once

#include <string>

#include "common/result.hpp"

namespace dw {

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Expected<void, std::string> enable() = 0;
    // Fails when there is no registration to remove.
    virtual Expected<void, std::string> disable() = 0;
};

}  // namespace dw
