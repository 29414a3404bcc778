// The Windows merge by hard links (run under Wine): a copy becomes a second name of the kept file
// after a byte compare, a changed copy and a read-only one stay as they were, and no temporary
// name is left behind. Block cloning needs ReFS or a Dev Drive, which Wine has not: it is built
// here, not run.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "fs/merge.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::MergeMethod;
using dw::fs::MergeSource;
using dw::fs::MergeStatus;

const std::atomic<bool> kGo{false};

struct Identity {
    DWORD links = 0;
    std::uint64_t index = 0;
};

Identity identity(const fs::path& p) {
    HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE) return {};
    GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return {info.nNumberOfLinks, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

TEST(WindowsMerge, HardLinksReplaceSameCopiesAndLeaveTheOthersAsTheyWere) {
    dw::testing::TempTree tree;
    const std::string bytes = dw::testing::pattern_bytes(2'000'000, 6);
    std::string other = bytes;
    other.back() ^= 1;
    const fs::path kept = tree.file_with("a/kept.bin", bytes);
    const fs::path same = tree.file_with("b/same.bin", bytes);
    const fs::path changed = tree.file_with("b/changed.bin", other);
    const fs::path locked = tree.file_with("b/read-only.bin", bytes);
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);

    auto facts = dw::fs::read_merge_facts(kept, same);
    ASSERT_TRUE(facts) << facts.error();
    if (!dw::fs::methods_for(*facts).hard_links) GTEST_SKIP() << "this volume keeps no hard links";

    auto source = MergeSource::open(kept);
    ASSERT_TRUE(source) << source.error();
    struct Case {
        fs::path copy;
        MergeStatus status;
        std::string content;
    };
    for (const Case& c : {Case{same, MergeStatus::Merged, bytes}, Case{changed, MergeStatus::Changed, other},
                          Case{locked, MergeStatus::Failed, bytes}}) {
        const auto out = source->merge(c.copy, MergeMethod::HardLinks, kGo);
        EXPECT_EQ(out.status, c.status) << c.copy << ": " << out.error;
        EXPECT_EQ(dw::testing::read_file(c.copy), c.content) << c.copy;
    }
    EXPECT_EQ(identity(same).index, identity(kept).index);
    EXPECT_EQ(identity(kept).links, 2u);
    EXPECT_EQ(identity(changed).links, 1u);
    EXPECT_EQ(identity(locked).links, 1u);
    std::vector<std::wstring> names;
    for (const auto& e : fs::directory_iterator(tree / "b")) names.push_back(e.path().filename().wstring());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"changed.bin", L"read-only.bin", L"same.bin"}));
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
