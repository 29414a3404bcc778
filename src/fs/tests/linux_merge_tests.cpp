// Merging copies on real file systems made for the test (loop devices, as root): shared blocks on
// Btrfs and XFS, hard links on ext4 and XFS without shared blocks. Checked on disk: the bytes,
// each path's own mode and times, link counts, the free space gained, and that a copy changed
// since the search, or reached through a link, is left as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "fs/merge.hpp"
#include "testing/linux/loop_volume.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace stdfs = std::filesystem;
using dw::fs::MergeMethod;
using dw::fs::MergeSource;
using dw::fs::MergeStatus;
using dw::testing::LoopVolume;
using dw::testing::VolumeKind;

// A stop flag that stays false, so no merge in these tests is asked to stop part way.
const std::atomic<bool> kGo{false};

// Filled with lstat, so a link reports its own mode, count and times rather than its target's.
struct Stat {
    mode_t mode;
    nlink_t links;
    ino_t inode;
    timespec mtime;
    timespec atime;
};

Stat stat_of(const stdfs::path& p) {
    struct stat st {};
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. On failure
    // the zeroed `st` is returned.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return {st.st_mode, st.st_nlink, st.st_ino, st.st_mtim, st.st_atim};
}

// Both seconds and nanoseconds must match. write_copy sets nonzero nanoseconds, so a merge that
// drops them would show.
bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Files written byte by byte (never copied: a copy may already share blocks), each with a mode
// and times of its own.
void write_copy(const stdfs::path& p, const std::string& bytes, mode_t mode, std::int64_t seconds) {
    dw::testing::write_file(p, bytes);
    ::chmod(p.c_str(), mode);
    // In utimensat, the first entry is the access time and the second the modification time. For
    // seconds 1'500'000'000 that gives atime 1'500'000'000 s + 111 ns and mtime 1'500'000'007 s +
    // 222 ns.
    struct timespec times[2] = {{seconds, 111}, {seconds + 7, 222}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// Free space is read after dw::fs::settle. A reading that fails counts as 0.
std::uint64_t free_after_settling(const stdfs::path& p) {
    dw::fs::settle(p);
    return dw::fs::free_space(p).value_or(0);
}

// Skips the test with the volume's own reason when the loop volume could not be made.
#define SKIP_UNLESS_MOUNTED(volume) \
    if (!(volume).skip_reason().empty()) GTEST_SKIP() << (volume).skip_reason()

class SharedBlocks : public ::testing::TestWithParam<VolumeKind> {};

// A set of a kept file and three copies, one of them longer than one dedupe request.
TEST_P(SharedBlocks, CopiesShareTheKeptBlocksAndKeepTheirOwnModeAndTimes) {
    LoopVolume volume(GetParam());
    SKIP_UNLESS_MOUNTED(volume);
    // Two sizes: 5'000'000 bytes and 40u << 20 = 41,943,040 bytes.
    for (std::uint64_t size : {std::uint64_t{5'000'000}, std::uint64_t{40u << 20}}) {
        // The second argument is size % 97, which is 38 for the small size and 46 for the large
        // one, so the two sizes get different arguments.
        const std::string bytes = dw::testing::pattern_bytes(size, static_cast<std::uint8_t>(size % 97));
        const stdfs::path dir = volume / std::to_string(size);
        const stdfs::path kept = dir / "kept.bin";
        write_copy(kept, bytes, 0644, 1'600'000'000);
        std::vector<stdfs::path> copies;
        for (int i = 0; i < 3; ++i) {
            copies.push_back(dir / ("copy" + std::to_string(i) + ".bin"));
            // Each copy has its own mode and times, so a merge that copied the kept file's
            // metadata would fail the checks. The modes are 0600, 0640 and 0700, and the times are
            // 1'500'000'000 plus 0, 1000 and 2000 seconds.
            write_copy(copies.back(), bytes, 0600 + i * 040, 1'500'000'000 + i * 1000);
        }
        std::vector<Stat> before;
        for (const auto& c : copies) before.push_back(stat_of(c));
        // Measured on the kept file's volume, which holds the copies as well.
        const std::uint64_t free_before = free_after_settling(kept);

        auto source = MergeSource::open(kept);
        ASSERT_TRUE(source) << source.error();
        for (const auto& c : copies) {
            const auto out = source->merge(c, MergeMethod::SharedBlocks, kGo);
            EXPECT_EQ(out.status, MergeStatus::Merged) << c << ": " << out.error;
            EXPECT_EQ(out.shared_bytes, size) << c;
        }
        // The free space gained by the three merges together.
        const std::uint64_t gained = free_after_settling(kept) - free_before;
        // Three copies' blocks freed, give or take a little metadata.
        EXPECT_GE(gained, 3 * size - size / 8) << dw::testing::volume_kind_name(GetParam()) << " " << size;

        for (std::size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(dw::testing::read_file(copies[i]), bytes) << copies[i];
            const Stat now = stat_of(copies[i]);
            EXPECT_EQ(now.mode, before[i].mode) << copies[i];
            EXPECT_EQ(now.links, 1u) << copies[i];
            // Shared blocks keep each copy a file of its own, unlike a hard link: a separate inode
            // with one link.
            EXPECT_NE(now.inode, stat_of(kept).inode) << copies[i];
            EXPECT_TRUE(same_time(now.mtime, before[i].mtime)) << copies[i];
        }
        EXPECT_EQ(dw::testing::read_file(kept), bytes);
        // Each path still changes on its own.
        dw::testing::write_file(copies[0], "changed");
        // Writing copy 0 left the kept file's bytes alone, so the copies share blocks, not a file.
        EXPECT_EQ(dw::testing::read_file(kept), bytes);
    }
}

TEST_P(SharedBlocks, ACopyChangedSinceTheSearchIsLeftAsItIs) {
    LoopVolume volume(GetParam());
    SKIP_UNLESS_MOUNTED(volume);
    // Changed in the first request's range, and only in the last request's.
    for (std::uint64_t at : {std::uint64_t{100}, std::uint64_t{(20u << 20) - 1}}) {
        const std::string bytes = dw::testing::pattern_bytes(20u << 20, 5);
        std::string other = bytes;
        // XOR with 0x55 changes that single byte, so the files differ in one place only.
        other[at] ^= 0x55;
        const stdfs::path kept = volume / "kept.bin";
        const stdfs::path copy = volume / "copy.bin";
        write_copy(kept, bytes, 0644, 1'600'000'000);
        write_copy(copy, other, 0640, 1'500'000'000);
        const Stat before = stat_of(copy);
        auto source = MergeSource::open(kept);
        ASSERT_TRUE(source) << source.error();
        const auto out = source->merge(copy, MergeMethod::SharedBlocks, kGo);
        // The merge must report the copy as changed and leave its bytes and mtime exactly as
        // written.
        EXPECT_EQ(out.status, MergeStatus::Changed) << at;
        EXPECT_EQ(dw::testing::read_file(copy), other) << at;
        EXPECT_EQ(dw::testing::read_file(kept), bytes) << at;
        EXPECT_TRUE(same_time(stat_of(copy).mtime, before.mtime)) << at;
    }
}

// The third argument names each instance after its file system in the test's name.
INSTANTIATE_TEST_SUITE_P(CloningFileSystems, SharedBlocks, ::testing::Values(VolumeKind::Btrfs, VolumeKind::XfsReflink),
                         [](const auto& info) { return info.param == VolumeKind::Btrfs ? "Btrfs" : "XfsReflink"; });

class HardLinks : public ::testing::TestWithParam<VolumeKind> {};

TEST_P(HardLinks, CopiesBecomeNamesOfTheKeptFileAfterACompare) {
    LoopVolume volume(GetParam());
    SKIP_UNLESS_MOUNTED(volume);
    const std::string bytes = dw::testing::pattern_bytes(3'000'000, 9);
    const stdfs::path kept = volume / "a/kept.bin";
    const stdfs::path same = volume / "b/copy.bin";
    const stdfs::path changed = volume / "b/changed.bin";
    write_copy(kept, bytes, 0644, 1'600'000'000);
    write_copy(same, bytes, 0600, 1'500'000'000);
    std::string other = bytes;
    // The last byte differs in its lowest bit, so only a full compare to the end finds the
    // difference.
    other.back() ^= 1;
    write_copy(changed, other, 0600, 1'500'000'000);
    const std::uint64_t free_before = free_after_settling(kept);

    auto source = MergeSource::open(kept);
    ASSERT_TRUE(source) << source.error();
    auto out = source->merge(same, MergeMethod::HardLinks, kGo);
    EXPECT_EQ(out.status, MergeStatus::Merged) << out.error;
    EXPECT_EQ(out.shared_bytes, bytes.size());
    // The copy is now the kept file's inode under another name, and the kept file counts two
    // links.
    EXPECT_EQ(stat_of(same).inode, stat_of(kept).inode);
    EXPECT_EQ(stat_of(kept).links, 2u);
    EXPECT_EQ(dw::testing::read_file(same), bytes);
    // At least 3'000'000 − 375'000 = 2'625'000 bytes must be gained.
    EXPECT_GE(free_after_settling(kept) - free_before, bytes.size() - bytes.size() / 8);

    out = source->merge(changed, MergeMethod::HardLinks, kGo);
    EXPECT_EQ(out.status, MergeStatus::Changed);
    EXPECT_EQ(dw::testing::read_file(changed), other);
    // A copy found changed keeps its own inode and its single link.
    EXPECT_EQ(stat_of(changed).links, 1u);
    // No temporary name is left in either case.
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(volume / "b")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two original names remain in the folder: neither merge left an extra entry behind.
    EXPECT_EQ(names, (std::vector<std::string>{"changed.bin", "copy.bin"}));
    // Shared blocks are refused where the file system has none.
    if (GetParam() != VolumeKind::Btrfs) {
        // The copy is rewritten with the kept bytes, so its content cannot be why the merge fails.
        // Ext4 and plain XFS must then refuse the shared-blocks method.
        write_copy(changed, bytes, 0600, 1);
        out = source->merge(changed, MergeMethod::SharedBlocks, kGo);
        EXPECT_EQ(out.status, MergeStatus::Failed);
        EXPECT_EQ(stat_of(changed).links, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(LinkingFileSystems, HardLinks,
                         ::testing::Values(VolumeKind::Ext4, VolumeKind::XfsPlain, VolumeKind::Btrfs),
                         [](const auto& info) {
                             return info.param == VolumeKind::Ext4       ? "Ext4"
                                    : info.param == VolumeKind::XfsPlain ? "XfsPlain"
                                                                         : "Btrfs";
                         });

// What each file system allows, read from the disk, and the reasons where it allows nothing.
TEST(MergeFacts, EachFileSystemOffersWhatItCanDo) {
    struct Case {
        VolumeKind kind;
        bool shared_blocks;
        bool hard_links;
    };
    // What methods_for must offer on each file system while it is writable.
    for (const Case c : {Case{VolumeKind::Btrfs, true, true}, Case{VolumeKind::XfsReflink, true, true},
                         Case{VolumeKind::XfsPlain, false, true}, Case{VolumeKind::Ext4, false, true}}) {
        LoopVolume volume(c.kind);
        SKIP_UNLESS_MOUNTED(volume);
        write_copy(volume / "k", "0123456789abcdef", 0644, 1);
        write_copy(volume / "c", "0123456789abcdef", 0644, 1);
        auto facts = dw::fs::read_merge_facts(volume / "k", volume / "c");
        ASSERT_TRUE(facts) << facts.error();
        const auto s = dw::fs::methods_for(*facts);
        EXPECT_EQ(s.shared_blocks, c.shared_blocks) << volume_kind_name(c.kind);
        EXPECT_EQ(s.hard_links, c.hard_links) << volume_kind_name(c.kind);
        // After remount(true), the reason given must be kReasonReadOnly.
        ASSERT_TRUE(volume.remount(true));
        facts = dw::fs::read_merge_facts(volume / "k", volume / "c");
        ASSERT_TRUE(facts) << facts.error();
        EXPECT_EQ(dw::fs::methods_for(*facts).reason, dw::fs::kReasonReadOnly) << volume_kind_name(c.kind);
    }
}

TEST(MergeFacts, FilesOnTwoDevicesAndCopiesTheUserCannotWriteAreRefused) {
    // Two volumes, so the kept file and the copy lie on different devices.
    LoopVolume first(VolumeKind::Btrfs);
    SKIP_UNLESS_MOUNTED(first);
    LoopVolume second(VolumeKind::Btrfs);
    SKIP_UNLESS_MOUNTED(second);
    write_copy(first / "k", "same bytes here", 0644, 1);
    // The copy is 0666, so its mode does not hide the different-devices reason.
    write_copy(second / "c", "same bytes here", 0666, 1);
    auto facts = dw::fs::read_merge_facts(first / "k", second / "c");
    ASSERT_TRUE(facts) << facts.error();
    EXPECT_EQ(dw::fs::methods_for(*facts).reason, dw::fs::kReasonDifferentDevices);

    // The copy's mode lets others write it, its folder does not; then the reverse.
    ::mkdir((first / "shut").c_str(), 0755);
    write_copy(first / "shut/c", "same bytes here", 0666, 1);
    ::mkdir((first / "open").c_str(), 0777);
    write_copy(first / "open/c", "same bytes here", 0644, 1);
    // The lambda returns the first problem as text, or an empty string when both copies were
    // refused as not writable and their hard-link merges failed.
    const std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        for (const char* copy : {"shut/c", "open/c"}) {
            auto f = dw::fs::read_merge_facts(first / "k", first / copy);
            if (!f) return f.error();
            const auto s = dw::fs::methods_for(*f);
            if (s.reason != dw::fs::kReasonNotWritable) return std::string(copy) + ": reason " + s.reason;
            auto source = MergeSource::open(first / "k");
            if (!source) return source.error();
            if (source->merge(first / copy, MergeMethod::HardLinks, kGo).status != MergeStatus::Failed)
                return std::string(copy) + " was merged";
        }
        return {};
    });
    EXPECT_EQ(failure, "");
    // Checked again from the test's own process: neither copy gained a link.
    EXPECT_EQ(stat_of(first / "shut/c").links, 1u);
    EXPECT_EQ(stat_of(first / "open/c").links, 1u);
}

// A link at the copy's name, or a folder on the way swapped for a link, leads nowhere: the file
// behind it is not touched.
TEST(MergeLinks, ALinkAtTheNameOrOnTheWayIsRefused) {
    LoopVolume volume(VolumeKind::Btrfs);
    SKIP_UNLESS_MOUNTED(volume);
    const std::string bytes = dw::testing::pattern_bytes(200'000, 3);
    write_copy(volume / "kept", bytes, 0644, 1);
    write_copy(volume / "elsewhere/target", bytes, 0644, 1);
    // One link stands at the copy's name. Another link replaces a folder, so "folder-link/target"
    // reaches the real file only through a link.
    stdfs::create_symlink(volume / "elsewhere/target", volume / "link-at-name");
    stdfs::create_directory_symlink(volume / "elsewhere", volume / "folder-link");
    auto source = MergeSource::open(volume / "kept");
    ASSERT_TRUE(source) << source.error();
    for (auto method : {MergeMethod::SharedBlocks, MergeMethod::HardLinks}) {
        for (const char* copy : {"link-at-name", "folder-link/target"}) {
            const auto out = source->merge(volume / copy, method, kGo);
            EXPECT_EQ(out.status, MergeStatus::Failed) << copy;
        }
    }
    // The file behind the links got no second name.
    EXPECT_EQ(stat_of(volume / "elsewhere/target").links, 1u);
    EXPECT_TRUE(stdfs::is_symlink(volume / "link-at-name"));
    // A link cannot be opened as the kept file either.
    EXPECT_FALSE(MergeSource::open(volume / "link-at-name"));
}

TEST(MergeStop, AStopBeforeTheEndLeavesTheCopyAsItWas) {
    LoopVolume volume(VolumeKind::Ext4);
    SKIP_UNLESS_MOUNTED(volume);
    const std::string bytes = dw::testing::pattern_bytes(3'000'000, 4);
    write_copy(volume / "kept", bytes, 0644, 1);
    write_copy(volume / "copy", bytes, 0600, 1);
    // The stop flag is already true before the merge starts.
    const std::atomic<bool> stop{true};
    auto source = MergeSource::open(volume / "kept");
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(source->merge(volume / "copy", MergeMethod::HardLinks, stop).status, MergeStatus::Failed);
    EXPECT_EQ(stat_of(volume / "copy").links, 1u);
    // Neither file gained a link, so the stopped merge changed nothing.
    EXPECT_EQ(stat_of(volume / "kept").links, 1u);
}

}  // namespace
