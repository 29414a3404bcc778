/*
 * Answers questions about single paths with POSIX calls and turns errno into the system's text on
 * failure: lstat gives a link's own attributes, stat follows links, and realpath gives the
 * canonical form. CanonicalPaths::resolve remembers the canonical form of the last parent text it
 * saw. A run of paths in one folder therefore resolves the parent once and checks each last
 * component with a single lstat.
 */
#include "fs/path_query.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs {

dw::Expected<EntryAttributes, std::string> read_attributes(const std::filesystem::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return dw::fail(std::string(std::strerror(errno)));
    return linux_impl::attributes_of(st);
}

bool is_link(const std::filesystem::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_existing_directory(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

dw::Expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
    // realpath with a null buffer returns malloc'd memory, and the deleter frees it on every
    // return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return dw::fail(std::string(std::strerror(errno)));
    return std::filesystem::path(resolved.get());
}

dw::Expected<std::filesystem::path, std::string> CanonicalPaths::resolve(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // Names like "." and "..", and relative paths, go straight to canonical_path and leave the
    // cache as it is.
    if (name.empty() || name == "." || name == ".." || !path.is_absolute()) return canonical_path(path);
    std::filesystem::path parent = path.parent_path();
    if (!have_parent_ || parent != parent_text_) {
        auto resolved = canonical_path(parent);
        // The cache stays unchanged, so the next call tries the parent again.
        if (!resolved) return canonical_path(path);  // its own error
        have_parent_ = true;
        parent_text_ = std::move(parent);
        canonical_parent_ = std::move(*resolved);
    }
    std::filesystem::path candidate = canonical_parent_ / name;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0) return dw::fail(std::string(std::strerror(errno)));
    // A link may lead anywhere, so the joined path would not be its canonical form.
    if (S_ISLNK(st.st_mode)) return canonical_path(path);
    return candidate;
}

std::uint32_t current_user_id() { return ::geteuid(); }

}  // namespace dw::fs
