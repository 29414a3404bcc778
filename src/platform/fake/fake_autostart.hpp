// Launch-at-login registration held in memory, for tests.
#pragma once

#include "platform/autostart.hpp"

namespace dw {

// Keeps registration in a flag and counts every enable and disable call, including failed ones;
// disable fails only when nothing is registered.
class FakeAutostart final : public Autostart {
public:
    bool registered = false;
    int calls = 0;
    Expected<void, std::string> enable() override {
        ++calls;
        registered = true;
        return {};
    }
    Expected<void, std::string> disable() override {
        ++calls;
        if (!registered) return fail(std::string("no registration"));
        registered = false;
        return {};
    }
};

}  // namespace dw
