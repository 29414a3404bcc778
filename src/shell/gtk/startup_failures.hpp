// The reports the program ends with when start-up fails.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// Building the application or starting a shell service failed.
inline std::string run_failure(std::string_view error) {
    return "error while running Dustwick: " + std::string(error);
}

// Creating the main window failed, or (wrapped in setup_hook_failure) the setup step did.
inline std::string setup_failure(std::string_view error) { return "Failed to setup app: " + std::string(error); }

inline std::string setup_hook_failure(std::string_view error) {
    return "error encountered during setup hook: " + std::string(error);
}

}  // namespace dw
