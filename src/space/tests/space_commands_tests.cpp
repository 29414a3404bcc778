// scan_space, space_children, open_map_folder and close_space_map through the bridge, with the clean of scope
// "spaceMap" and the duplicate search whose copies the map marks.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "platform/fake/fake_process_launcher.hpp"
#include "testing/temp_tree.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

// The exact text that space_children and open_map_folder give when the map or folder id no longer
// matches the map held; several tests compare errors against it word for word.
constexpr const char* kOutOfDate = "This map is out of date. Scan again.";

std::string text(const stdfs::path& path) { return dw::fs::path_to_text(path); }
// Expected paths in replies are built from this resolved form of the temp root, while the commands
// are given the unresolved one, so a root reached through a symlink would still compare equal.
stdfs::path canonical_form(const stdfs::path& path) { return dw::fs::canonical_path(path).value(); }

// The child of a folder Node by name (folders and files alike), or null.
const Json* child(const Json& folder, const std::string& name) {
    // A folder Node keeps its children as an array at index 5, or null when none were sent;
    // entries of type 2 are the folded rest of smaller items, which carry a count rather than a
    // name at index 1, so they are skipped.
    if (!folder[5].is_array()) return nullptr;
    for (const Json& node : folder[5])
        if (node[0] != 2 && node[1] == name) return &node;
    return nullptr;
}

// Five files and one empty folder below the root; the tests add more files to this tree before
// scanning when they need larger counts.
struct MapFixture {
    dw::testing::TestBackend b;
    TempTree t;
    stdfs::path root;
    MapFixture() {
        t.file("photos/a.jpg", 40'000, 1);
        t.file("photos/copy/a.jpg", 40'000, 1);
        t.file("photos/b.raw", 9000, 2);
        t.file("music/song.flac", 20'000, 3);
        t.file("notes.txt", 100);
        t.folder("empty");
        root = canonical_form(t.root());
    }
    // The root is always set from the fixture, over any given; on a failed call the test is marked
    // failed and a null Json returned, so later checks fail instead of crashing.
    Json scan(Json args = Json::object()) {
        args["root"] = text(t.root());
        auto out = b.call("scan_space", std::move(args));
        EXPECT_TRUE(out.has_value()) << out.error();
        return out.has_value() ? *out : Json();
    }
};

TEST(ScanSpaceCommand, ReportsTheTreeWithIdsThatDrillDown) {
    MapFixture f;
    std::vector<Json> events;
    std::mutex m;
    f.b.app->events().attach([&](std::string_view name, const Json& payload) {
        std::lock_guard lock(m);
        if (name == "space-progress") events.push_back(payload);
    });
    // 600 more files take the walk past kSpaceProgressEvery (512), so at least one progress event
    // must arrive; files are 5 + 600 = 605, folders photos, copy, music, empty and many = 5.
    for (int i = 0; i < 600; ++i) f.t.file("many/f" + std::to_string(i), 1);
    const Json report = f.scan();
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    // items() keeps the reply's order, so the order of the fields is checked as well as their
    // names.
    EXPECT_EQ(keys, (std::vector<std::string>{"root", "map", "totalBytes", "fileCount", "folderCount",
                                               "unreadableFolders", "tree"}));
    EXPECT_EQ(report["root"], text(f.root));
    EXPECT_EQ(report["fileCount"], 605);
    EXPECT_EQ(report["folderCount"], 5);
    EXPECT_EQ(report["unreadableFolders"], 0);
    const Json& tree = report["tree"];
    // Index 0 is the node type (0 for a folder), 3 the folder's file count, and 4 its id, which
    // space_children takes as "folder".
    EXPECT_EQ(tree[0], 0);
    EXPECT_EQ(tree[1], text(f.root.filename()));
    EXPECT_EQ(tree[2], report["totalBytes"]);
    EXPECT_EQ(tree[3], 605);
    {
        std::lock_guard lock(m);
        ASSERT_FALSE(events.empty());
        // The first event reports exactly one batch of 512 and carries only two fields.
        EXPECT_EQ(events.front()["scannedFiles"], 512);
        EXPECT_EQ(events.front().size(), 2u);
    }

    const Json* photos = child(tree, "photos");
    ASSERT_TRUE(photos);
    const Json* flac = child(*child(tree, "music"), "song.flac");
    ASSERT_TRUE(flac);
    EXPECT_EQ((*flac)[3], 2);  // music
    // Bytes and id are read back from the node itself since they depend on the file system and the
    // order ids are given; what is checked is no files, an empty list rather than null, and no
    // mark.
    EXPECT_EQ(*child(tree, "empty"), Json::parse(R"([0,"empty",)" + std::to_string((*child(tree, "empty"))[2].get<int>()) +
                                                 R"(,0,)" + std::to_string((*child(tree, "empty"))[4].get<int>()) +
                                                 R"(,[],0])"));

    // Drilling into photos must give back the very node the full reply held, and drilling into the
    // root id gives back the whole tree.
    auto drilled = f.b.call("space_children", Json{{"map", report["map"]}, {"folder", (*photos)[4]}});
    ASSERT_TRUE(drilled.has_value()) << drilled.error();
    EXPECT_EQ((*drilled)["path"], text(f.root / "photos"));
    EXPECT_EQ((*drilled)["tree"], *photos);
    auto top = f.b.call("space_children", Json{{"map", report["map"]}, {"folder", tree[4]}});
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ((*top)["path"], text(f.root));
    EXPECT_EQ((*top)["tree"], tree);
}

TEST(ScanSpaceCommand, BudgetIsClampedAndSmallItemsAreFolded) {
    MapFixture f;
    for (int i = 0; i < 1500; ++i) f.t.file("many/f" + std::to_string(i), 1);
    // A budget of 1 is raised to 1000 nodes; with no budget all 1511 are sent: the root, 5 folders
    // and 5 + 1500 files.
    for (const auto& [budget, sent] : std::vector<std::pair<Json, std::size_t>>{{1, 1000}, {nullptr, 1511}}) {
        const Json report = f.scan(Json{{"nodeBudget", budget}});
        std::size_t nodes = 0, smaller = 0;
        // Only folders with a child array are descended into; a folded entry counts as one node.
        std::function<void(const Json&)> count = [&](const Json& node) {
            ++nodes;
            if (node[0] == 2) ++smaller;
            if (node[0] == 0 && node[5].is_array())
                for (const Json& c : node[5]) count(c);
        };
        count(report["tree"]);
        EXPECT_EQ(nodes, sent) << budget;
        // How many folders fold something depends on how the file system sizes folders.
        if (budget == 1) EXPECT_GE(smaller, 1u);
        else EXPECT_EQ(smaller, 0u);
    }
    // A file given as root is refused with its own path in the message.
    auto bad = f.b.call("scan_space", Json{{"root", text(f.t / "notes.txt")}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), text(f.t / "notes.txt") + " is not a folder");
}

TEST(ScanSpaceCommand, OldMapsAndUnknownIdsAreOutOfDate) {
    MapFixture f;
    auto stale = [&](const Json& map, const Json& folder) {
        auto out = f.b.call("space_children", Json{{"map", map}, {"folder", folder}});
        return !out.has_value() && out.error() == kOutOfDate;
    };
    // Before any scan every map id is out of date.
    EXPECT_TRUE(stale(1, 0));  // no map yet
    const Json first = f.scan();
    const Json second = f.scan();
    // Each scan gives a new map id, and ids from the earlier map no longer resolve.
    EXPECT_NE(first["map"], second["map"]);
    const Json photos_id = (*child(second["tree"], "photos"))[4];
    EXPECT_TRUE(stale(first["map"], photos_id));
    EXPECT_TRUE(stale(second["map"], 99'999'999));
    EXPECT_TRUE(stale(second["map"], 16'000));  // a vacant slot
    EXPECT_FALSE(stale(second["map"], photos_id));
    // Closing drops the map from the app state, after which even the current map's ids are out of
    // date.
    ASSERT_TRUE(f.b.call("close_space_map").has_value());
    EXPECT_EQ(f.b.app->state()->space_map.get(), nullptr);
    EXPECT_TRUE(stale(second["map"], photos_id));
}

// The page shows a map folder in the file manager through this command: it must never become a way
// to start a program or open what lies outside the map.
TEST(OpenMapFolderCommand, OpensOnlyFoldersOfTheMapOnShow) {
    MapFixture f;
    // Before a scan the map check comes first; after it, with no launcher in the services, showing
    // is not available at all.
    auto open = [&](const stdfs::path& path) { return f.b.call("open_map_folder", Json{{"path", text(path)}}); };
    ASSERT_FALSE(open(f.t / "photos").has_value());
    EXPECT_EQ(open(f.t / "photos").error(), kOutOfDate);  // no map yet
    f.scan();
    EXPECT_EQ(open(f.root / "photos").error(), "Showing folders is not available in this version of Dustwick.");

    FakeProcessLauncher launcher;
    f.b.app->services().launcher = &launcher;
    EXPECT_TRUE(open(f.root / "photos").has_value());
    EXPECT_TRUE(open(f.root).has_value());
    const struct {
        stdfs::path path;
        const char* error;
    } refused[] = {
        {f.root / "notes.txt", "This folder is no longer on the disk."},
        {f.root / "gone", "This folder is no longer on the disk."},
        {f.root.parent_path(), "This folder is not in the map on show."},
        {"/usr/bin", "This folder is not in the map on show."},
    };
    // A file and a missing path are both "no longer on the disk"; the root's parent and a system
    // folder are outside the map.
    for (const auto& row : refused) {
        auto out = open(row.path);
        ASSERT_FALSE(out.has_value()) << row.path;
        EXPECT_EQ(out.error(), row.error) << row.path;
    }
    // The launcher was only asked to open the two map folders, in order, and never to start a
    // program.
    EXPECT_EQ(launcher.opened(), (std::vector<stdfs::path>{f.root / "photos", f.root}));
    EXPECT_TRUE(launcher.started().empty());
}

TEST(ScanSpaceCommand, MarksJunkLocationsAndExtraCopies) {
    MapFixture f;
    f.t.file("dl/setup.part", 3000);
    // The known Downloads folder is pointed at dl, so the folder gets mark 1 at index 6 and its
    // file mark 1 at index 4.
    f.b.folders.set(KnownFolder::Downloads, f.t / "dl");
    Json report = f.scan();
    const Json* dl = child(report["tree"], "dl");
    ASSERT_TRUE(dl);
    EXPECT_EQ((*dl)[6], 1);
    EXPECT_EQ((*child(*dl, "setup.part"))[4], 1);
    EXPECT_EQ((*child(report["tree"], "photos"))[6], 0);
    const Json* copy = child(*child(report["tree"], "photos"), "copy");
    EXPECT_EQ((*child(*copy, "a.jpg"))[4], 0);  // no duplicate search yet

    // The search of a folder inside the map marks its extra copies at the next reply.
    ASSERT_TRUE(f.b.call("scan_duplicates", Json{{"root", text(f.t / "photos")}}).has_value());
    auto photos = f.b.call("space_children", Json{{"map", report["map"]}, {"folder", (*child(report["tree"], "photos"))[4]}});
    ASSERT_TRUE(photos.has_value());
    EXPECT_EQ((*child((*photos)["tree"], "a.jpg"))[4], 0);  // the copy kept
    // After the search the kept copy stays unmarked and the extra copy inside copy/ gets mark 2.
    EXPECT_EQ((*child(*child((*photos)["tree"], "copy"), "a.jpg"))[4], 2);
    // A search of another folder marks nothing here.
    ASSERT_TRUE(f.b.call("scan_duplicates", Json{{"root", text(f.b.dir.root())}}).has_value());
    // A fresh scan after a search of an unrelated folder carries no copy marks for this map.
    report = f.scan();
    EXPECT_EQ((*child(*child(*child(report["tree"], "photos"), "copy"), "a.jpg"))[4], 0);
}

TEST(ScanSpaceCommand, CleanFromTheMapSubtractsWhatWentWithoutRescan) {
    MapFixture f;
    const Json clean_args{{"paths", {text(f.root / "notes.txt")}}, {"mode", "permanent"}, {"scope", "spaceMap"}};
    auto before_any = f.b.call("clean_files", clean_args);
    ASSERT_FALSE(before_any.has_value());
    // Before any scan the spaceMap scope allows nothing, so even a path under the root is refused.
    EXPECT_EQ(before_any.error(), "Nothing is allowed to be cleaned in this scope.");

    const Json report = f.scan();
    const std::uint64_t total = report["totalBytes"];
    const Json photos = *child(report["tree"], "photos");
    const std::uint64_t copy_bytes = (*child(photos, "copy"))[2];
    TempTree elsewhere;
    const auto outside = elsewhere.file("keep.txt", 10);
    // Two paths lie in the map and one outside its root; only the outside one fails and stays on
    // disk.
    auto cleaned = f.b.call("clean_files", Json{{"paths", {text(f.root / "photos" / "copy"), text(f.root / "notes.txt"),
                                                           text(outside)}},
                                                {"mode", "permanent"},
                                                {"scope", "spaceMap"}});
    ASSERT_TRUE(cleaned.has_value()) << cleaned.error();
    EXPECT_EQ((*cleaned)["deletedCount"], 2);
    EXPECT_EQ((*cleaned)["failedCount"], 1);  // outside the map's root
    EXPECT_TRUE(stdfs::exists(outside));

    auto after = f.b.call("space_children", Json{{"map", report["map"]}, {"folder", report["tree"][4]}});
    ASSERT_TRUE(after.has_value()) << after.error();
    const Json& tree = (*after)["tree"];
    const std::uint64_t notes_bytes = (*child(report["tree"], "notes.txt"))[2];
    // Without a rescan the root total loses exactly the removed folder's and file's bytes, and the
    // file count drops by the two files (the copy held one).
    EXPECT_EQ(tree[2], total - copy_bytes - notes_bytes);
    EXPECT_EQ(tree[3], report["fileCount"].get<int>() - 2);
    EXPECT_EQ(child(tree, "notes.txt"), nullptr);
    EXPECT_EQ(child(*child(tree, "photos"), "copy"), nullptr);
    EXPECT_EQ((*child(tree, "photos"))[2], photos[2].get<std::uint64_t>() - copy_bytes);
    // The removed folder's id is out of date now.
    auto gone = f.b.call("space_children", Json{{"map", report["map"]}, {"folder", (*child(photos, "copy"))[4]}});
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), kOutOfDate);
}

}  // namespace
}  // namespace dw
