// Linux names are bytes, and not every byte string is UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/path_text.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

// The three UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(PathToText, NonUtf8FileNamesFromTheWalkBecomeReplacementCharacters) {
    dw::testing::TempTree tree;
    // Two bytes that are not valid UTF-8. In the expected text below, each becomes one replacement
    // character.
    tree.file("bad\xFF\xFE.txt", 1);
    // A valid UTF-8 sequence, which must pass through unchanged.
    tree.file("good\xC3\xA9.txt", 1);
    std::vector<std::string> names;
    dw::fs::walk_tree(tree.root(), dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        // Depth 1 keeps only the tree's direct children, the two files.
        if (item.depth == 1) names.push_back(dw::fs::path_to_text(item.to_path().filename()));
        return dw::fs::WalkControl::Continue;
    });
    // Sorted so that the comparison does not depend on the order the system lists names in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bad" + kFffd + kFffd + ".txt", "good\xC3\xA9.txt"}));
    EXPECT_EQ(dw::fs::path_to_text(tree / "bad\xFF\xFE.txt"), tree.root().native() + "/bad" + kFffd + kFffd + ".txt");
    // Text from the page names the same file again.
    EXPECT_EQ(dw::fs::path_from_text(dw::fs::path_to_text(tree / "good\xC3\xA9.txt")), tree / "good\xC3\xA9.txt");
}

}  // namespace
