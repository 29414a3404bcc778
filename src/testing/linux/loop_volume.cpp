/*
 * Builds a test volume by running truncate, mkfs, losetup and mount one after another. Each
 * stage's result is stored in a member, so the destructor undoes only the stages that happened. A
 * failed stage ends construction with a skip reason instead of throwing. Paths go into command
 * lines wrapped in single quotes, and the loop device's name is read from the first line losetup
 * prints.
 */
#include "testing/linux/loop_volume.hpp"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace dw::testing {
namespace stdfs = std::filesystem;
namespace {

std::string quoted(const stdfs::path& p) {
    return "'" + p.string() + "'";
}

// The first line a command prints, without its line end.
std::string first_line(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        // Reads one line of at most 511 characters; a command that prints nothing, or cannot be
        // started, gives an empty text.
        if (std::fgets(buffer.data(), buffer.size(), pipe)) out = buffer.data();
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string format_command(VolumeKind kind, const stdfs::path& image) {
    switch (kind) {
        case VolumeKind::Btrfs:
            return "mkfs.btrfs -q -f " + quoted(image);
        case VolumeKind::XfsReflink:
            return "mkfs.xfs -q -f -m reflink=1 " + quoted(image);
        case VolumeKind::XfsPlain:
            return "mkfs.xfs -q -f -m reflink=0 " + quoted(image);
        case VolumeKind::Ext4:
            return "mkfs.ext4 -q -F " + quoted(image);
    }
    return {};
}

}  // namespace

const char* volume_kind_name(VolumeKind kind) {
    switch (kind) {
        case VolumeKind::Btrfs:
            return "btrfs";
        case VolumeKind::XfsReflink:
            return "xfs (reflink)";
        case VolumeKind::XfsPlain:
            return "xfs (no reflink)";
        case VolumeKind::Ext4:
            return "ext4";
    }
    return "?";
}

int run_quietly(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A command ended by a signal, or a shell that could not run, gives -1 rather than an exit
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LoopVolume::LoopVolume(VolumeKind kind, std::uint64_t megabytes) {
    // Not root: nothing has been created yet, so the destructor finds every member empty and does
    // nothing.
    if (::geteuid() != 0) {
        skip_reason_ =
            std::string("loop-device tests need root (the CI runs them as root); skipped ") + volume_kind_name(kind);
        return;
    }
    std::string pattern = (stdfs::temp_directory_path() / "dustwick-volume-").string() + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        skip_reason_ = "cannot make a scratch folder";
        return;
    }
    scratch_ = pattern;
    ::chmod(scratch_.c_str(), 0755);  // reachable by the unprivileged child of run_unprivileged
    image_ = scratch_ / "image";
    const stdfs::path mount_point = scratch_ / "mnt";
    std::error_code ec;
    stdfs::create_directory(mount_point, ec);
    // The image is a sparse file of the requested size made by truncate, then formatted in place
    // with the line from format_command.
    if (run_quietly("truncate -s " + std::to_string(megabytes) + "M " + quoted(image_)) != 0 ||
        run_quietly(format_command(kind, image_)) != 0) {
        skip_reason_ = std::string("cannot format a ") + volume_kind_name(kind) + " image (is its mkfs installed?)";
        return;
    }
    // With --show, losetup prints the device it attached; an empty answer means no device was
    // attached.
    device_ = first_line("losetup --find --show " + quoted(image_) + " 2>/dev/null");
    if (device_.empty()) {
        skip_reason_ = "no loop device available";
        return;
    }
    if (run_quietly("mount " + device_ + " " + quoted(mount_point)) != 0) {
        skip_reason_ = std::string("cannot mount the ") + volume_kind_name(kind) + " image";
        return;
    }
    // mount_ is set only here, after a successful mount, so root() stays empty for a volume that
    // never mounted.
    mount_ = stdfs::canonical(mount_point, ec);
    ::chmod(mount_.c_str(), 0755);
}

LoopVolume::~LoopVolume() {
    if (!mount_.empty()) {
        // Lazy as a last resort: a test that left a file open must not leave the mount behind.
        if (::umount(mount_.c_str()) != 0) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    // The device is detached after the unmount and before the scratch folder holding the image is
    // removed.
    if (!device_.empty()) run_quietly("losetup -d " + device_);
    if (!scratch_.empty()) {
        std::error_code ec;
        stdfs::remove_all(scratch_, ec);
    }
}

bool LoopVolume::remount(bool read_only) {
    // A volume that never mounted has nothing to remount.
    if (mount_.empty()) return false;
    return run_quietly(std::string("mount -o remount,") + (read_only ? "ro " : "rw ") + quoted(mount_)) == 0;
}

}  // namespace dw::testing
