/*
 * Finds the user's standard folders on Linux from the environment, following the XDG
 * base-directory rules, with a home folder taken from HOME or the password database. find maps
 * each KnownFolder to a base variable with its home-relative fallback, to the Downloads entry of
 * user-dirs.dirs, or to a fixed system folder.
 */
#include "platform/linux/xdg_known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "fs/path_compare.hpp"

namespace dw {
namespace stdfs = std::filesystem;

std::optional<stdfs::path> XdgKnownFolders::home() const {
    if (auto h = env_.get("HOME"); h && !h->empty()) return stdfs::path(*h);
    // HOME unset: fall back to the password database, as login shells do.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, so a 16384-byte buffer is used in that case.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked, and
    // an empty home is refused too.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        *result->pw_dir)
        return stdfs::path(result->pw_dir);
    return std::nullopt;
}

std::optional<stdfs::path> XdgKnownFolders::xdg_base(const char* var, const char* fallback) const {
    // The base-directory rules ignore relative values.
    if (auto v = env_.get(var); v && !v->empty() && stdfs::path(*v).is_absolute()) return stdfs::path(*v);
    auto h = home();
    if (!h) return std::nullopt;
    return *h / fallback;
}

std::optional<stdfs::path> parse_user_dirs_download(const std::string& text, const stdfs::path& home) {
    std::istringstream in(text);
    std::string line;
    std::optional<stdfs::path> found;
    // Every line is read, so when the key appears more than once the last usable line wins.
    while (std::getline(in, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        const std::string key = "XDG_DOWNLOAD_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        auto close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        std::string unescaped;
        // A backslash is dropped and the byte after it is kept, so \" becomes a quote; a trailing
        // backslash stays.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        // "$HOME/Downloads" gives home/"Downloads" and "$HOME" alone gives home; any other value
        // must be absolute, or the line is ignored.
        if (unescaped.rfind("$HOME", 0) == 0) {
            std::string rest = unescaped.substr(5);
            if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            found = rest.empty() ? home : home / rest;
        } else if (!unescaped.empty() && unescaped.front() == '/') {
            found = stdfs::path(unescaped);
        }
    }
    return found;
}

std::optional<stdfs::path> XdgKnownFolders::download_dir() const {
    auto h = home();
    if (!h) return std::nullopt;
    if (auto config = xdg_base("XDG_CONFIG_HOME", ".config")) {
        std::ifstream in(*config / "user-dirs.dirs", std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (auto d = parse_user_dirs_download(ss.str(), *h)) {
                // xdg-user-dirs sets a folder to $HOME to switch it off (it does so when the
                // user deletes the folder): that is no Downloads folder, not home.
                if (dw::fs::is_same_or_above(*d, *h)) return std::nullopt;
                return d;
            }
        }
    }
    // No user-dirs.dirs, or no usable entry in it, falls back to Downloads under home.
    return *h / "Downloads";
}

std::optional<stdfs::path> XdgKnownFolders::find(KnownFolder which) const {
    switch (which) {
        case KnownFolder::Profile: return home();
        case KnownFolder::RoamingAppData: return xdg_base("XDG_CONFIG_HOME", ".config");
        case KnownFolder::LocalAppData: return xdg_base("XDG_DATA_HOME", ".local/share");
        case KnownFolder::Cache: return xdg_base("XDG_CACHE_HOME", ".cache");
        case KnownFolder::Downloads: return download_dir();
        case KnownFolder::SharedTemp: return stdfs::path("/var/tmp");
        case KnownFolder::CrashReports: return stdfs::path("/var/crash");
    }
    return std::nullopt;
}

stdfs::path XdgKnownFolders::temp_dir() const {
    // As with the base folders, a relative TMPDIR is ignored.
    if (auto t = env_.get("TMPDIR"); t && !t->empty() && stdfs::path(*t).is_absolute()) return stdfs::path(*t);
    return "/tmp";
}

}  // namespace dw
