/*
 * Gives the platform's key in the update description and fills an UpdateConfig from values fixed
 * when the program was built; an empty endpoint setting falls back to the site's
 * "/download/updater.json", and both sets of fetch limits keep their defaults.
 */
#include "update/update_config.hpp"

namespace dw {

std::string_view platform_update_key() {
#ifdef _WIN32
    return "windows-x86_64";
#else
    return "linux-x86_64";
#endif
}

UpdateConfig built_in_update_config(std::string_view platform_key) {
    UpdateConfig config;
    std::string endpoint = DUSTWICK_UPDATE_ENDPOINT;
    config.endpoint =
        endpoint.empty() ? std::string(DUSTWICK_SITE_URL) + "/download/updater.json" : endpoint;
    config.public_key = DUSTWICK_UPDATE_PUBLIC_KEY;
    config.current_version = DUSTWICK_VERSION;
    config.platform_key = std::string(platform_key);
    return config;
}

}  // namespace dw
