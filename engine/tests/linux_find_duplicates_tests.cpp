// The duplicate finder on Linux fixtures: hard and symbolic links, pipes, and a file only root can
// read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "duplicate_search.hpp"
#include "duplicates/copy_check.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::engine;
using namespace dw::testing;
using namespace std::chrono_literals;

// Someone else's change to the tree between the walk and the reading of its files: made once, at
// the first read that asks for at least `min_ask` bytes (1 in the first-part stage, a full read's
// worth in the full stage). One size is hashed by one worker, so reads come one at a time.
struct SwapOnRead {
    std::size_t min_ask = 1;
    std::function<void()> swap;
    std::atomic<bool> done{false};
};
SwapOnRead* g_swap = nullptr;

std::int64_t read_then_swap(std::intptr_t file, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    if (size >= g_swap->min_ask && !g_swap->done.exchange(true)) g_swap->swap();
    return read_some_from_system(file, offset, buffer, size);
}

// A search still running long after it should have ended waits in an open (a pipe with no
// writer): a writer is opened on every pipe of the tree to let it go, and the search counts as
// blocked.
void release_pipes(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_fifo()) continue;
        const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
}

struct SwappedSearch {
    std::vector<std::vector<std::string>> groups;
    bool completed = false;
    bool blocked = false;
};

SwappedSearch search_with_swap(const TempTree& tree, std::size_t min_ask, std::function<void()> swap) {
    SwapOnRead hook;
    hook.min_ask = min_ask;
    hook.swap = std::move(swap);
    g_swap = &hook;
    std::atomic<bool> stop{false};
    DuplicateSearchCounters counters;
    auto pending = std::async(std::launch::async, [&] { return find_duplicates(tree.root(), stop, {}, counters, read_then_swap); });
    SwappedSearch out;
    if (pending.wait_for(20s) != std::future_status::ready) {
        out.blocked = true;
        stop = true;
        while (pending.wait_for(100ms) != std::future_status::ready) release_pipes(tree.root());
    }
    const auto result = pending.get();
    g_swap = nullptr;
    out.completed = result.has_value();
    if (result) out.groups = names_of(*result, tree.root());
    return out;
}

void replace_with_link(const fs::path& path, const fs::path& target) {
    fs::remove(path);
    fs::create_symlink(target, path);
}

// The reader opens what the walk listed by its name; what it opens must still be what the walk
// saw there. Each row swaps other users' files, between the walk and the reading, for something
// that reads like a copy of the victim's only file: a copy faked this way would be offered for
// removal with the victim's file in its set. Nothing may be reported, and nothing may block.
TEST(FindDuplicates, WhatWasSwappedSinceTheWalkIsNotRead) {
    const std::string thesis = pattern_bytes(5000, 1);
    const std::string large = pattern_bytes(200'000, 2);
    struct Case {
        const char* name;
        std::function<void(const TempTree&)> make;  // the victim's file is victim/thesis.pdf
        std::size_t min_ask;
        std::function<void(const TempTree&)> swap;
        std::vector<std::vector<std::string>> expected;
    };
    const auto copies = [&](const TempTree& t) {
        t.file_with("victim/thesis.pdf", thesis);
        for (int i = 0; i < 3; ++i) t.file("attacker/copy" + std::to_string(i) + ".pdf", 5000, 10 + i);
    };
    const Case cases[] = {
        {"nothing swapped: real copies are found",
         [&](const TempTree& t) {
             t.file_with("victim/thesis.pdf", thesis);
             t.file_with("mine/copy.pdf", thesis);
         },
         1, [](const TempTree&) {}, {{"mine/copy.pdf", "victim/thesis.pdf"}}},
        {"a file swapped for a link to the victim's", copies, 1,
         [](const TempTree& t) {
             for (int i = 0; i < 3; ++i) replace_with_link(t / ("attacker/copy" + std::to_string(i) + ".pdf"), t / "victim/thesis.pdf");
         },
         {}},
        {"a file replaced by a hard link to the victim's", copies, 1,
         [](const TempTree& t) {
             for (int i = 0; i < 3; ++i) {
                 const fs::path copy = t / ("attacker/copy" + std::to_string(i) + ".pdf");
                 fs::remove(copy);
                 fs::create_hard_link(t / "victim/thesis.pdf", copy);
             }
         },
         {}},
        {"a folder on the way swapped for a link to the victim's folder",
         [&](const TempTree& t) {
             t.file_with("victim/thesis.pdf", thesis);
             t.file("attacker/d0/thesis.pdf", 5000, 20);
             t.file("attacker/d1/thesis.pdf", 5000, 21);
         },
         1,
         [](const TempTree& t) {
             for (const char* d : {"attacker/d0", "attacker/d1"}) {
                 fs::rename(t / d, t / (std::string(d) + ".old"));
                 fs::create_symlink(t / "victim", t / d);
             }
         },
         {}},
        {"a file swapped for a link between its first part and the rest",
         [&](const TempTree& t) {
             t.file_with("victim/thesis.pdf", large);
             for (int i = 0; i < 2; ++i) {
                 std::string same_start = large;
                 same_start[150'000] = static_cast<char>(same_start[150'000] ^ (i + 1));
                 t.file_with("attacker/copy" + std::to_string(i) + ".pdf", same_start);
             }
         },
         kFullReadBytes,
         [](const TempTree& t) {
             for (int i = 0; i < 2; ++i) replace_with_link(t / ("attacker/copy" + std::to_string(i) + ".pdf"), t / "victim/thesis.pdf");
         },
         {}},
        {"a file swapped for a pipe",
         [&](const TempTree& t) {
             t.file_with("a/copy.pdf", thesis);
             t.file_with("b/copy.pdf", thesis);
         },
         1,
         [](const TempTree& t) {
             for (const char* name : {"a/copy.pdf", "b/copy.pdf"}) {
                 fs::remove(t / name);
                 ASSERT_EQ(::mkfifo((t / name).c_str(), 0600), 0);
             }
         },
         {}},
    };
    for (const Case& c : cases) {
        TempTree tree;
        c.make(tree);
        const SwappedSearch s = search_with_swap(tree, c.min_ask, [&] { c.swap(tree); });
        EXPECT_FALSE(s.blocked) << c.name;
        EXPECT_TRUE(s.completed) << c.name;
        EXPECT_EQ(s.groups, c.expected) << c.name;
    }
}

// What a clean of copies leans on: a kept copy that became a link or a pipe since the search
// does not hold its set's bytes, and a pipe does not hold up the check.
TEST(CopyCheck, ALinkOrAPipeInACopysPlaceDoesNotHold) {
    TempTree tree;
    tree.file("a", 3000, 4);
    tree.file("b", 3000, 4);
    const auto report = search_ok(tree.root());
    ASSERT_EQ(report.groups.size(), 1u);
    const DuplicateGroup& group = report.groups[0];
    std::atomic<bool> stop{false};
    ASSERT_EQ(check_copy(group.paths[0], group.stamps[0], group.digest, stop), CopyCheck::Holds);
    replace_with_link(group.paths[0], group.paths[1]);
    EXPECT_EQ(check_copy(group.paths[0], group.stamps[0], group.digest, stop), CopyCheck::Differs);
    fs::remove(group.paths[0]);
    ASSERT_EQ(::mkfifo(group.paths[0].c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [&] { return check_copy(group.paths[0], group.stamps[0], group.digest, stop); });
    if (pending.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the check waited on a pipe";
        while (pending.wait_for(100ms) != std::future_status::ready) release_pipes(tree.root());
    }
    EXPECT_EQ(pending.get(), CopyCheck::Differs);
}

TEST(FindDuplicates, HardLinksAreDuplicatesAndSymbolicLinksAreNotWalked) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto original = tree.file("data/original", 5000, 7);
    fs::create_hard_link(original, tree / "data/hard");
    tree.link("data/soft", original);
    outside.file("o1", 6000, 1);
    outside.file("o2", 6000, 1);
    tree.link("elsewhere", outside.root());
    const auto report = search_ok(tree.root());
    EXPECT_EQ(names_of(report, tree.root()), (std::vector<std::vector<std::string>>{{"data/hard", "data/original"}}));
    EXPECT_EQ(report.scanned_files, 2u);
}

TEST(FindDuplicates, FileThatCannotBeOpenedLeavesItsTwinUnreported) {
    if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to make a file the test user cannot open";
    dw::testing::TempTree tree;
    tree.file("open/a", 3000, 1);
    tree.file("open/b", 3000, 1);
    tree.file("pair/readable", 2500, 2);
    const auto closed = tree.file("pair/closed", 2500, 2);
    dw::testing::give_to_unprivileged(tree.root() / "open");
    dw::testing::give_to_unprivileged(tree.root() / "pair");
    ::chown(closed.c_str(), 0, 0);
    ::chmod(closed.c_str(), 0600);
    const std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        std::atomic<bool> stop{false};
        const auto result = find_duplicates(tree.root(), stop, {});
        if (!result.has_value()) return "failed";
        if (result->scanned_files != 4) return "scanned " + std::to_string(result->scanned_files);
        if (names_of(*result, tree.root()) != std::vector<std::vector<std::string>>{{"open/a", "open/b"}}) {
            return "wrong groups";
        }
        return {};
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
