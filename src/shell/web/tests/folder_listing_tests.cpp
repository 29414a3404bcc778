// The folder listing of the page's own chooser, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fs/path_query.hpp"
#include "shell/web/folder_listing.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

using dw::testing::TempTree;

std::string text_of(const std::filesystem::path& p) { return p.string(); }

// Reads each folder's name and openable flag from the listing's "folders" array in the order
// given, so comparisons check order as well as contents.
std::vector<std::pair<std::string, bool>> entries(const Json& listing) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& f : listing["folders"]) out.emplace_back(f["name"].get<std::string>(), f["openable"].get<bool>());
    return out;
}

TEST(FolderListing, RefusesWhatIsNotAPlainAbsolutePath) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "Type the full path of a folder."},
        {"home/user", "Type the folder's full path, starting with \"/\"."},
        {"~/Photos", "Type the folder's full path, starting with \"/\"."},
        {"/tmp/../etc", "Type the folder's path without \"..\" in it."},
        {"/..", "Type the folder's path without \"..\" in it."},
        {"/tmp/x/..", "Type the folder's path without \"..\" in it."},
        {"/tmp/\xff\xfe", "That path is not valid text."},
        {std::string("/tmp/a\0b", 8), "That path is not valid text."},
        {"/" + std::string(5000, 'a'), "That path is too long."},
    };
    for (const auto& c : cases) {
        // Each bad path must be refused by the path check and by list_folder alike, with the same
        // message text.
        auto checked = checked_folder_request(c.text);
        ASSERT_FALSE(checked) << c.text;
        EXPECT_EQ(checked.error(), c.error) << c.text;
        EXPECT_EQ(list_folder(c.text).error(), c.error) << c.text;
    }
    // A "." step, names that merely contain "..", and a trailing slash all pass; only a whole ".."
    // step is refused.
    for (const char* fine : {"/", "/tmp/./x", "/a..b/..c", "/tmp/"}) EXPECT_TRUE(checked_folder_request(fine)) << fine;
}

TEST(FolderListing, NamesOnlyRealSubfoldersVisibleFirstInCaseBlindOrder) {
    TempTree tree;
    TempTree outside;
    outside.folder("elsewhere/inner");
    outside.file("secret.txt", 10);
    // Mixed case and leading dots test the order: the expected list puts names without a leading
    // dot first, each group sorted without regard to case.
    for (const char* f : {"Zeta", "alpha", "Beta/deeper", ".config", ".Cache", "caf\xc3\xa9"}) tree.folder(f);
    // A name that is not valid UTF-8 is expected back with the replacement character in its place
    // and marked as not openable.
    tree.folder("bad-\xff-name");
    tree.file("notes.txt", 5);
    tree.file("Photos.jpg", 5);
    // Links to a folder, to a file and to nothing are all expected to stay out of the listing, and
    // the outside tree's names never to show.
    tree.link("to-folder", outside / "elsewhere");
    tree.link("to-file", outside / "secret.txt");
    tree.link("dangling", tree / "nothing-here");

    auto listing = list_folder(text_of(tree.root()));
    ASSERT_TRUE(listing) << listing.error();
    // The listing reports canonical paths, so the expected path is resolved the same way,
    // including any links in the temporary root.
    const auto canonical = *fs::canonical_path(tree.root());
    EXPECT_EQ((*listing)["path"], text_of(canonical));
    // The parent reported is the parent of the canonical path, not of the text typed.
    EXPECT_EQ((*listing)["parent"], text_of(canonical.parent_path()));
    EXPECT_EQ((*listing)["truncated"], false);
    // Files and links never appear; a name the page could not send back cannot be opened from it.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"alpha", true}, {"bad-\xef\xbf\xbd-name", false}, {"Beta", true}, {"caf\xc3\xa9", true},
        {"Zeta", true},  {".Cache", true},                 {".config", true},
    };
    EXPECT_EQ(entries(*listing), expected);
    EXPECT_EQ(listing->dump().find("secret"), std::string::npos);
    EXPECT_EQ(listing->dump().find("to-folder"), std::string::npos);

    // The key order is fixed: the page reads these names.
    EXPECT_EQ(listing->begin().key(), "path");

    // A trailing slash and a "." step name the same folder.
    EXPECT_EQ((*list_folder(text_of(tree.root()) + "/./"))["path"], text_of(canonical));
    // A path the user gives through a link is listed where it leads.
    auto through = list_folder(text_of(tree / "to-folder"));
    ASSERT_TRUE(through) << through.error();
    // Listing through a link reports the canonical target folder and that folder's own subfolders.
    EXPECT_EQ((*through)["path"], text_of(*fs::canonical_path(outside / "elsewhere")));
    EXPECT_EQ(entries(*through), (std::vector<std::pair<std::string, bool>>{{"inner", true}}));

    auto top = list_folder("/");
    ASSERT_TRUE(top);
    // The root has no parent, so "parent" is JSON null rather than an empty text.
    EXPECT_TRUE((*top)["parent"].is_null());
}

TEST(FolderListing, SaysPlainlyWhatIsNotAFolder) {
    TempTree tree;
    const auto file = tree.file("report.pdf", 3);
    const auto link = tree.link("to-file", file);
    // A plain file, a missing name and a link to a file all give "<path> is not a folder", with
    // the path as typed.
    for (const auto& p : {file, tree / "missing", link}) {
        EXPECT_EQ(list_folder(text_of(p)).error(), text_of(p) + " is not a folder");
    }
}

TEST(FolderListing, FlagsFoldersThisUserCannotOpen) {
    TempTree tree;
    tree.folder("open/inside");
    tree.folder("closed/inside");
    tree.folder("enter-only/inside");
    ::chmod((tree / "closed").c_str(), 0700);
    ::chmod((tree / "enter-only").c_str(), 0711);
    // Owned by root: the unprivileged child may look at the parent but not into the two above.
    const std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        // The checks run inside run_unprivileged and report through the returned text: an empty
        // text means every check held, anything else is what went wrong.
        auto listing = list_folder(text_of(tree.root()));
        if (!listing) return listing.error();
        const std::vector<std::pair<std::string, bool>> expected = {
            {"closed", false}, {"enter-only", false}, {"open", true}};
        if (entries(*listing) != expected) return listing->dump();
        auto closed = list_folder(text_of(tree / "closed"));
        if (closed) return "a closed folder was listed";
        // The error begins with the canonical path and " cannot be opened: ", followed by the
        // reason.
        if (closed.error().rfind(text_of(*fs::canonical_path(tree / "closed")) + " cannot be opened: ", 0) != 0)
            return closed.error();
        return {};
    });
    EXPECT_EQ(failure, "");
}

TEST(FolderListing, NamesAtMostItsLimit) {
    TempTree tree;
    for (const char* name : {"d4", "d2", "d3", "d1"}) tree.folder(name);
    // The second argument caps how many names are returned: four folders with a cap of 3 give d1,
    // d2 and d3, so the names are sorted before the cap applies, and "truncated" is true.
    auto listing = list_folder(text_of(tree.root()), 3);
    ASSERT_TRUE(listing);
    EXPECT_EQ(entries(*listing), (std::vector<std::pair<std::string, bool>>{{"d1", true}, {"d2", true}, {"d3", true}}));
    EXPECT_EQ((*listing)["truncated"], true);
    // Exactly as many folders as the cap is not counted as truncated.
    EXPECT_EQ((*list_folder(text_of(tree.root()), 4))["truncated"], false);
}

}  // namespace
}  // namespace dw
