/*
 * Reads one variable of this process's environment; an unset variable gives no value.
 */
#include <cstdlib>

#include "platform/environment.hpp"

namespace dw {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace dw
