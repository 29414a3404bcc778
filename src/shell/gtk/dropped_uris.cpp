/*
 * Keeps only file URIs whose host is absent, localhost or this machine's name, converted to UTF-8
 * path text.
 */
#include "shell/gtk/dropped_uris.hpp"

#include <glib.h>

#include <string_view>

#include "fs/path_text.hpp"

namespace dw {

std::vector<std::string> local_paths_from_uris(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        gchar* host = nullptr;
        // Non-file or malformed URIs give null and are skipped; file and host are freed either
        // way.
        gchar* file = g_filename_from_uri(uri.c_str(), &host, nullptr);
        bool local = file && (!host || std::string_view(host) == "localhost" ||
                              std::string_view(host) == g_get_host_name());
        if (local) paths.push_back(fs::path_to_text(std::filesystem::path(file)));
        g_free(file);
        g_free(host);
    }
    return paths;
}

}  // namespace dw
