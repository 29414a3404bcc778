/*
 * Builds test fixtures under a root made by the system-specific make_temp_root. Files are written
 * in binary mode, with their parent folders created first. The destructor restores rights with
 * relax_permissions on every entry and then removes the whole tree. It swallows errors, so
 * destruction never throws.
 */
#include "testing/temp_tree.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "testing/temp_tree_system.hpp"

namespace dw::testing {

TempTree::TempTree() : root_(make_temp_root()) {}

TempTree::~TempTree() {
    std::error_code ec;
    // Undo permission changes tests made so that cleaning up cannot fail.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        relax_permissions(*it);
    }
    std::filesystem::remove_all(root_, ec);
}

std::string pattern_bytes(std::uint64_t size, std::uint8_t seed) {
    std::string bytes(size, '\0');
    // For seed 0 the bytes run 0, 7, 14, and so on; at i = 36 the value wraps to 252 mod 251 = 1.
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

std::filesystem::path TempTree::file(const std::filesystem::path& relative, std::uint64_t size,
                                     std::uint8_t seed) const {
    return file_with(relative, pattern_bytes(size, seed));
}

std::filesystem::path TempTree::file_with(const std::filesystem::path& relative, std::string_view content) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Unlike write_file, a failed write here throws.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // A file that cannot be opened streams nothing, which leaves the text empty.
    return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::filesystem::path TempTree::folder(const std::filesystem::path& relative) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path TempTree::link(const std::filesystem::path& relative, const std::filesystem::path& target) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // Throws if something already exists at the link's path; a relative target is kept exactly as
    // given.
    std::filesystem::create_symlink(target, path);
    return path;
}

}  // namespace dw::testing
