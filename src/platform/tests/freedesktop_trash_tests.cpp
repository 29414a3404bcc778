/*
 * Tests the Linux trash in two layers: the text helpers that escape paths, write the .trashinfo
 * record and choose names in the trash, and FreedesktopTrash moving real files into a home trash
 * held in a scratch tree through a fake LocalAppData folder. Moves must never overwrite what the
 * trash holds nor follow a link on the way. Results are checked against the trash-cli tools when
 * they are installed. Items on a tmpfs mounted in a child process cover the per-volume trash
 * folders and the order in which they are tried; tests needing tools or mounts skip without them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/freedesktop_trash.hpp"
#include "platform/linux/trash_info.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::read_file;
using dw::testing::TempTree;

TEST(TrashInfo, TextsOtherToolsReadBack) {
    // Each pair is a raw path and its escaped form: letters, digits and "-_.~/" stay, while space,
    // "%", "+", "#", "?", control and non-ASCII bytes become %XX with upper-case hex, one escape
    // per byte.
    const std::pair<std::string, std::string> escapes[] = {
        {"/home/ann/plain-name_1.2~", "/home/ann/plain-name_1.2~"},
        {"/a b/%/+/#?", "/a%20b/%25/%2B/%23%3F"},
        {"/caf\xc3\xa9/\xff\n", "/caf%C3%A9/%FF%0A"},
    };
    for (const auto& [raw, escaped] : escapes) EXPECT_EQ(escape_trash_path(raw), escaped) << raw;

    // Without a volume top the field is the whole escaped path; with one it is the path relative
    // to that top, with no leading slash, even when the top is the root.
    EXPECT_EQ(trash_path_field("/home/ann/x y", std::nullopt), "/home/ann/x%20y");
    EXPECT_EQ(trash_path_field("/media/usb/dir/f", stdfs::path("/media/usb")), "dir/f");
    EXPECT_EQ(trash_path_field("/srv/f", stdfs::path("/")), "srv/f");

    std::tm t{};
    // tm_year counts from 1900 and tm_mon from zero, so a tm_mon of 2 is written as month 03.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(trash_info_text("/a%20b", t), "[Trash Info]\nPath=/a%20b\nDeletionDate=2024-03-05T07:08:09\n");

    // Attempt 1 keeps the name as it is; later attempts append a dot and the attempt number.
    EXPECT_EQ(trash_name_candidate("report.pdf", 1), "report.pdf");
    EXPECT_EQ(trash_name_candidate("report.pdf", 12), "report.pdf.12");
    // An empty name still gets a file name in the trash.
    EXPECT_EQ(trash_name_candidate("", 1), "unnamed");
    // A long name is shortened so that NAME.trashinfo fits in one component, at a character edge.
    std::string long_name;
    // Each repetition is a two-byte sequence, so any cut between whole sequences leaves an even
    // length.
    for (int i = 0; i < 127; ++i) long_name += "\xc3\xa9";  // 254 bytes
    for (unsigned attempt : {1u, 2u, 1000u}) {
        const std::string name = trash_name_candidate(long_name, attempt);
        // The 10 is the length of ".trashinfo"; the info file's name must stay within a 255-byte
        // component.
        EXPECT_LE(name.size() + 10, 255u) << attempt;
        // The part before the first dot is what was kept of the long name, which itself has no
        // dot; the ".N" suffix of later attempts is dropped before checking the cut.
        const std::string kept = name.substr(0, name.find('.') == std::string::npos ? name.size() : name.find('.'));
        EXPECT_EQ(kept.size() % 2, 0u) << "cut inside a character on try " << attempt;
    }
    // Bytes that never begin a character give no edge to cut at, so the name is cut at exactly 245
    // bytes, which with ".trashinfo" fills the 255 bytes.
    EXPECT_EQ(trash_name_candidate(std::string(300, '\x80'), 1).size(), 245u);
}

// A home trash in a scratch tree, as the LocalAppData folder names it.
struct HomeTrash {
    TempTree t;
    FakeKnownFolders folders;
    FreedesktopTrash trash{folders};
    // The trash goes under this folder's "Trash", so the whole test stays inside the scratch tree.
    HomeTrash() { folders.set(KnownFolder::LocalAppData, t / "data"); }
    stdfs::path files() const { return t / "data/Trash/files"; }
    stdfs::path info(const std::string& name) const { return t / "data/Trash/info" / (name + ".trashinfo"); }
};

TEST(FreedesktopTrash, MovesIntoTheHomeTrashWithItsInformation) {
    HomeTrash h;
    auto file = h.t.file_with("junk/a file.tmp", "data");
    h.t.file("junk/dir/inner/x", 10);
    // Moves a plain file and then a folder with a nested file, both of which must arrive whole.
    ASSERT_TRUE(h.trash.move_to_trash(file)) << "file";
    ASSERT_TRUE(h.trash.move_to_trash(h.t / "junk/dir")) << "folder";

    EXPECT_FALSE(stdfs::exists(file));
    EXPECT_EQ(read_file(h.files() / "a file.tmp"), "data");
    EXPECT_TRUE(stdfs::exists(h.files() / "dir/inner/x"));
    const std::string info = read_file(h.info("a file.tmp"));
    // rfind at position 0 checks that the record starts with the header and the escaped original
    // path.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escape_trash_path(file.native()) + "\nDeletionDate=", 0), 0u) << info;
    // The date in the template has the length every DeletionDate has, so equal sizes show the date
    // has that shape and nothing follows it.
    EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2024-01-01T00:00:00\n").size() +
                               escape_trash_path(file.native()).size());
    EXPECT_TRUE(stdfs::exists(h.info("dir")));
    // The trash is the user's own.
    struct stat st;
    ASSERT_EQ(::stat((h.t / "data/Trash").c_str(), &st), 0);
    // The trash folder is created with owner-only rights.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FreedesktopTrash, NeverReplacesWhatTheTrashHolds) {
    HomeTrash h;
    h.t.file_with("one/same", "first");
    h.t.file_with("two/same", "second");
    h.t.file_with("three/same", "third");
    // An item left in the trash without its information keeps its name.
    h.t.file_with("data/Trash/files/same.2", "stray");
    // Trace: the first "same" takes its own name, the second skips the taken "same.2" and gets
    // "same.3", the third gets "same.4".
    for (const char* folder : {"one", "two", "three"}) ASSERT_TRUE(h.trash.move_to_trash(h.t / folder / "same"));

    EXPECT_EQ(read_file(h.files() / "same"), "first");
    EXPECT_EQ(read_file(h.files() / "same.2"), "stray");
    // The stray item gains no information file of its own.
    EXPECT_FALSE(stdfs::exists(h.info("same.2")));
    EXPECT_EQ(read_file(h.files() / "same.3"), "second");
    EXPECT_EQ(read_file(h.files() / "same.4"), "third");
    // The info file for "same.4" records the path of the third original, tying each name to its
    // item.
    EXPECT_NE(read_file(h.info("same.4")).find("/three/same"), std::string::npos);
}

bool empty_or_missing(const stdfs::path& folder) { return !stdfs::exists(folder) || stdfs::is_empty(folder); }

TEST(FreedesktopTrash, NeverActsThroughALink) {
    HomeTrash h;
    h.t.file_with("outside/sub/keep", "outside");
    h.t.file_with("junk/real/sub/keep", "inside");
    // A folder on the way swapped for a link: the move fails, nothing moves, no information stays.
    stdfs::rename(h.t / "junk/real", h.t / "junk/aside");
    h.t.link("junk/real", h.t / "outside");
    auto refused = h.trash.move_to_trash(h.t / "junk/real/sub/keep");
    ASSERT_FALSE(refused);
    // The failure message names the path that was asked for.
    EXPECT_NE(refused.error().find("junk/real/sub/keep"), std::string::npos) << refused.error();
    EXPECT_EQ(read_file(h.t / "outside/sub/keep"), "outside");
    // Either trash folder may not exist yet, since the refused move may never have created it.
    EXPECT_TRUE(empty_or_missing(h.t / "data/Trash/info"));
    EXPECT_TRUE(empty_or_missing(h.files()));

    // The item itself a link: the link moves, what it points to stays.
    ASSERT_TRUE(h.trash.move_to_trash(h.t / "junk/real"));
    EXPECT_TRUE(stdfs::is_symlink(h.files() / "real"));
    EXPECT_EQ(read_file(h.t / "outside/sub/keep"), "outside");

    // A path that does not exist fails to move.
    EXPECT_FALSE(h.trash.move_to_trash(h.t / "junk/missing"));
    EXPECT_TRUE(stdfs::exists(h.t / "junk/aside/sub/keep"));
}

// Runs a command with the scratch trash as the data home; its output, or nothing if it failed.
std::string run_tool(const stdfs::path& data_home, const stdfs::path& cwd, const std::string& command) {
    // The command runs in a subshell with its error stream joined to its output, from `cwd`, with
    // XDG_DATA_HOME pointing at the scratch data folder so the tools find the scratch trash.
    const std::string line =
        "cd '" + cwd.string() + "' && export XDG_DATA_HOME='" + data_home.string() + "' && (" + command + ") 2>&1";
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // A non-zero exit keeps the output but prefixes "failed: ", which the restore check looks for.
    return ::pclose(p) == 0 ? out : "failed: " + out;
}

// "command -v" exits with 0 only when trash-list is on the search path.
bool trash_tools_installed() { return std::system("command -v trash-list >/dev/null 2>&1") == 0; }

TEST(FreedesktopTrash, OtherTrashToolsListAndRestoreWhatItMoved) {
    if (!trash_tools_installed()) GTEST_SKIP() << "trash-cli is not installed";
    HomeTrash h;
    // A name with a space, a percent sign and a non-ASCII character needs the escaping that the
    // tools must decode.
    auto file = h.t.file_with("junk/odd name %é.log", "log text");
    h.t.file_with("junk/folder/inside", "inside");
    ASSERT_TRUE(h.trash.move_to_trash(file));
    ASSERT_TRUE(h.trash.move_to_trash(h.t / "junk/folder"));

    const std::string listed = run_tool(h.t / "data", h.t.root(), "trash-list");
    // trash-list writes each item's original path after a space at the end of a line, so the match
    // with space and newline covers the whole path.
    EXPECT_NE(listed.find(" " + file.string() + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + (h.t / "junk/folder").string() + "\n"), std::string::npos) << listed;

    // trash-restore offers the items under the path it is given and restores the one chosen.
    const std::string restored =
        run_tool(h.t / "data", h.t / "junk", "echo 0 | trash-restore '" + (h.t / "junk/folder").string() + "'");
    EXPECT_EQ(restored.rfind("failed", 0), std::string::npos) << restored;
    EXPECT_EQ(read_file(h.t / "junk/folder/inside"), "inside") << restored;
    // Restoring removes the folder's information file as well.
    EXPECT_FALSE(stdfs::exists(h.info("folder")));
    // The file that was not chosen stays in the trash.
    EXPECT_FALSE(stdfs::exists(h.t / "junk/odd name %é.log"));
}

// What the trash does with an item on another volume than the home trash, checked in a child
// that mounts a tmpfs of its own on `volume`. `prepare` arranges the volume's trash folders.
std::string on_other_volume(const std::function<void(const stdfs::path& volume)>& prepare,
                            const std::function<std::string(FreedesktopTrash&, const stdfs::path& volume)>& check) {
    // The scratch tree and the home trash under it lie outside the tmpfs, so items on the volume
    // are on another device than the home trash.
    TempTree t;
    const stdfs::path volume = t.folder("volume");
    // The lambda runs in the child after the mount; its string comes back, starting with
    // kNoScratchVolume when the volume could not be mounted.
    return dw::testing::run_on_scratch_volume(volume, [&]() -> std::string {
        FakeKnownFolders folders;
        folders.set(KnownFolder::LocalAppData, t / "data");
        FreedesktopTrash trash(folders);
        // Written after mounting, so the item lives on the tmpfs.
        dw::testing::write_file(volume / "junk/item", "on the volume");
        prepare(volume);
        return check(trash, volume);
    });
}

// Returns an empty string when the item left the volume for `trash` with a volume-relative path,
// otherwise what went wrong.
std::string expect_in(const stdfs::path& trash, const stdfs::path& volume) {
    if (stdfs::exists(volume / "junk/item")) return "the item stayed";
    if (read_file(trash / "files/item") != "on the volume") return "not in " + trash.string();
    if (read_file(trash / "info/item.trashinfo").find("\nPath=junk/item\n") == std::string::npos)
        return "path not relative to the volume: " + read_file(trash / "info/item.trashinfo");
    return "";
}

TEST(FreedesktopTrash, OtherVolumesUseTheirOwnTrashOrNone) {
    // The effective user id names the per-user trash folders on a volume.
    const std::string uid = std::to_string(::geteuid());
    struct Case {
        const char* name;
        std::function<void(const stdfs::path&)> prepare;
        std::function<std::string(FreedesktopTrash&, const stdfs::path&)> check;
    };
    const Case cases[] = {
        {"the user's own .Trash-UID, made on first use, listed by other tools", [](const stdfs::path&) {},
         [&](FreedesktopTrash& trash, const stdfs::path& volume) -> std::string {
             if (auto r = trash.move_to_trash(volume / "junk/item"); !r) return r.error();
             if (auto e = expect_in(volume / (".Trash-" + uid), volume); !e.empty()) return e;
             // The data home does not exist, so the item trash-list shows can only come from the
             // volume's own trash.
             if (trash_tools_installed() &&
                 run_tool("/nonexistent", volume, "trash-list").find((volume / "junk/item").string()) ==
                     std::string::npos)
                 return "trash-list does not list the item";
             return "";
         }},
        {"the administrator's sticky .Trash", [](const stdfs::path& volume) {
             // Mode 01777 is world-writable with the sticky bit, which makes the shared .Trash
             // usable; the item goes into its UID subfolder.
             stdfs::create_directory(volume / ".Trash");
             ::chmod((volume / ".Trash").c_str(), 01777);
         },
         [&](FreedesktopTrash& trash, const stdfs::path& volume) -> std::string {
             if (auto r = trash.move_to_trash(volume / "junk/item"); !r) return r.error();
             return expect_in(volume / ".Trash" / uid, volume);
         }},
        {"a .Trash without the sticky bit is passed over", [](const stdfs::path& volume) {
             // Without the sticky bit the shared folder must not be used, and the trash falls back
             // to .Trash-UID.
             stdfs::create_directory(volume / ".Trash");
             ::chmod((volume / ".Trash").c_str(), 0777);
         },
         [&](FreedesktopTrash& trash, const stdfs::path& volume) -> std::string {
             if (auto r = trash.move_to_trash(volume / "junk/item"); !r) return r.error();
             if (stdfs::exists(volume / ".Trash" / uid)) return "used the shared folder";
             return expect_in(volume / (".Trash-" + uid), volume);
         }},
        {"a .Trash-UID that is a link: refused, never copied home", [&](const stdfs::path& volume) {
             stdfs::create_directory(volume / "elsewhere");
             // The per-user trash folder is a link to another folder on the volume.
             stdfs::create_directory_symlink(volume / "elsewhere", volume / (".Trash-" + uid));
         },
         [&](FreedesktopTrash& trash, const stdfs::path& volume) -> std::string {
             auto r = trash.move_to_trash(volume / "junk/item");
             if (r) return "moved";
             // The move is refused instead of being carried out by copying into the home trash,
             // and the message says the item is on another device.
             if (r.error().find("another device") == std::string::npos) return "unclear message: " + r.error();
             if (read_file(volume / "junk/item") != "on the volume") return "the item did not stay";
             if (!stdfs::is_empty(volume / "elsewhere")) return "wrote through the link";
             return "";
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh scratch tree and its own mounted volume.
        const std::string outcome = on_other_volume(c.prepare, c.check);
        // The first case that finds no scratch volume skips the whole test.
        if (outcome.rfind(dw::testing::kNoScratchVolume, 0) == 0) GTEST_SKIP() << outcome;
        EXPECT_EQ(outcome, "") << c.name;
    }
}

}  // namespace
}  // namespace dw
