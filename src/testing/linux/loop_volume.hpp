// A real file system of a chosen kind for a test: an image file made in a scratch folder,
// formatted, attached to a loop device and mounted; unmounted, detached and deleted when the
// fixture goes, whether the test passed or not. Needs root and the kind's mkfs tool.
//
//   VolumeKind    Btrfs, XFS with or without shared blocks, ext4
//   LoopVolume    the mounted volume; skip_reason() when it could not be made
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dw::testing {

enum class VolumeKind { Btrfs, XfsReflink, XfsPlain, Ext4 };

const char* volume_kind_name(VolumeKind kind);

class LoopVolume {
public:
    // `megabytes`: the image's size (Btrfs and XFS need about 300 at least).
    explicit LoopVolume(VolumeKind kind, std::uint64_t megabytes = 320);
    ~LoopVolume();
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    // Empty when the volume is mounted; otherwise why not (not root, a tool missing, ...).
    const std::string& skip_reason() const { return skip_reason_; }

    // The mount point (canonical).
    const std::filesystem::path& root() const { return mount_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return mount_ / relative; }

    // Mounts the volume again read-only, or read-write; false when the system refused.
    bool remount(bool read_only);

private:
    std::filesystem::path scratch_;
    std::filesystem::path image_;
    std::filesystem::path mount_;
    std::string device_;
    std::string skip_reason_;
};

// Runs a shell command line quietly; its exit status.
int run_quietly(const std::string& command);

}  // namespace dw::testing
