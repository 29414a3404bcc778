// What every back-end test builds its fixtures from: real folders and files in a fresh temporary
// folder removed afterwards, whole-file reads and writes, a child process without root's
// privileges, and a child process that sees a volume of its own (a tmpfs on another device).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dw::testing {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

    // Creates the parent folders as needed. Content is the repeating byte pattern from `seed`.
    std::filesystem::path file(const std::filesystem::path& relative, std::uint64_t size, std::uint8_t seed = 0) const;
    std::filesystem::path file_with(const std::filesystem::path& relative, std::string_view content) const;
    std::filesystem::path folder(const std::filesystem::path& relative) const;
    std::filesystem::path link(const std::filesystem::path& relative, const std::filesystem::path& target) const;

private:
    std::filesystem::path root_;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes `content` as the whole file, creating the parent folders as needed.
void write_file(const std::filesystem::path& path, std::string_view content);

// The bytes `TempTree::file` writes: position i holds (i * 7 + seed) mod 251.
std::string pattern_bytes(std::uint64_t size, std::uint8_t seed);

// Sets the last-write time to `nanos` since 1970.
void set_last_write(const std::filesystem::path& path, std::int64_t nanos);

// Runs `body` in a forked child and returns the text it returned (empty means success), or a
// description of what went wrong with the child.
std::string run_in_child(const std::function<std::string()>& body);

// Runs `check` as a user that permission bits apply to: in a forked child that drops to uid and
// gid 65534 when this process is root, in-process otherwise. Returns the text `check` returned
// (empty means success), or a description of what went wrong with the child.
std::string run_unprivileged(const std::function<std::string()>& check);

// Runs `check` in a forked child that sees a fresh, empty tmpfs (a device of its own) mounted on
// the existing folder `where`; the mount lives and dies with the child. When the machine allows
// no private mount namespace, returns a text starting with kNoScratchVolume.
inline constexpr const char* kNoScratchVolume = "no scratch volume: ";
std::string run_on_scratch_volume(const std::filesystem::path& where, const std::function<std::string()>& check);

// Makes `path` and everything beneath it owned by uid/gid 65534 (only meaningful as root).
void give_to_unprivileged(const std::filesystem::path& path);

bool running_as_root();

// True where the Windows build runs under Wine, which makes no links or junctions and starts a
// Unix program without a process to wait on; false on Windows itself and on Linux.
bool running_under_wine();

}  // namespace dw::testing
