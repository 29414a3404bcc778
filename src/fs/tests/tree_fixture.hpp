// What the walk and removal tests run on every system share (walk_tests.cpp, removal_tests.cpp):
// the few facts in which the systems differ, so that one test source serves both.
//
//   links_work        whether links can be made here (Wine makes none, Windows only with rights)
//   native            an ASCII name as the system's path characters
//   relative_text     an item's path below a root, as UTF-8 with "/" between names
//   make_read_only    a file whose write permission is taken away, as the system does it
//   exists_no_follow  whether an entry is there, a link counting as itself
//   kTimeStep         the finest step of the last-write times the system keeps, in nanoseconds
//   kMissingText      the system's text for a missing entry; null where tests must not compare
//                     texts (Wine's differ from Windows')
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "fs/entry.hpp"
#include "fs/path_text.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace dw::fs::testing {

#ifdef _WIN32
inline constexpr std::int64_t kTimeStep = 100;
inline constexpr const char* kMissingText = nullptr;
inline void make_read_only(const std::filesystem::path& path) { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY); }
#else
inline constexpr std::int64_t kTimeStep = 1;
inline constexpr const char* kMissingText = "No such file or directory";
inline void make_read_only(const std::filesystem::path& path) { ::chmod(path.c_str(), 0444); }
#endif

inline bool exists_no_follow(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Made once: a link to a folder, checked to be there as a link.
inline bool links_work() {
    static const bool works = [] {
        const dw::testing::TempTree probe;
        std::error_code ec;
        std::filesystem::create_directory_symlink(probe.root(), probe / "link", ec);
        return !ec && std::filesystem::is_symlink(std::filesystem::symlink_status(probe / "link", ec));
    }();
    return works;
}

inline NativeString native(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

// "" for the root itself.
inline std::string relative_text(const std::filesystem::path& root, const WalkItem& item) {
    NativeString base = root.native();
    while (base.size() > 1 && (base.back() == '/' || base.back() == std::filesystem::path::preferred_separator)) {
        base.pop_back();
    }
    if (item.path.size() <= base.size() + 1) return "";
    std::string text = path_to_text(std::filesystem::path(NativeString(item.path.substr(base.size() + 1))));
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

}  // namespace dw::fs::testing
