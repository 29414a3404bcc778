// Putting a verified release in place of the running program.
//
// Callers hand over only bytes whose signature they have checked against the release key;
// an installer never runs, installs or marks executable anything else.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw {

enum class AfterInstall {
    Restart,  // the new version is in place; the program restarts when the page asks for it
    Exit,     // an installer has taken over: end the program now so it can replace its files
};

struct VerifiedRelease {
    std::string_view bytes;    // the signed artifact, already verified
    std::string_view version;  // the offered version, for naming files
};

class UpdateInstaller {
  public:
    virtual ~UpdateInstaller() = default;
    // Whether this copy may be updated from here; false sends the user to the download page.
    virtual bool can_install_in_place() const = 0;
    virtual Expected<AfterInstall, std::string> install(const VerifiedRelease& release) = 0;
};

}  // namespace dw
