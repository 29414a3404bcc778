// The program as scripts run it: fixture trees in temp folders, settings and data folders in
// temp folders too (XDG_*), the output, the exit status and the disk afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/test_app.hpp"
#include "bridge/json.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace stdfs = std::filesystem;
using dw::testing::TempTree;

// Holds the exit status of one run, or 1000 plus the signal number when the child died of a
// signal, along with everything it wrote to stdout and stderr.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A home of its own, with every folder the program reads or writes inside it.
class CliHome {
  public:
    // env_ is the child's whole environment, and nothing comes from the test process. HOME and
    // every XDG folder point into this temp tree, PATH is fixed, and LANG pins a UTF-8 locale.
    CliHome() {
        env_ = {"HOME=" + home_.root().string(),
                "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "XDG_DATA_HOME=" + (home_ / "data").string(),
                "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                "XDG_RUNTIME_DIR=" + (home_ / "run").string(),
                "PATH=/usr/bin:/bin",
                "LANG=C.UTF-8"};
        // Only the runtime folder and tmp are made here; config, data and cache are not created by
        // the constructor.
        home_.folder("run");
        // The junk scan's temporary folder too: no test run looks at the machine's /tmp.
        env_.push_back("TMPDIR=" + home_.folder("tmp").string());
    }
    const TempTree& tree() const { return home_; }

    // `stderr_fd`, when given, is the child's stderr instead of a file (a terminal's side).
    pid_t start(const std::vector<std::string>& args, const std::string& input = {}, int stderr_fd = -1) {
        // Stdin is a regular file rewritten on every start, so an empty input gives the child an
        // immediate end of file.
        dw::testing::write_file(home_ / "io/stdin", input);
        // argv[0] is the binary's path, followed by the caller's arguments in order.
        std::vector<std::string> words{DUSTWICK_CLI_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        // posix_spawn takes null-terminated arrays of char*. These point into words and env_,
        // which stay alive until the spawn returns.
        std::vector<char*> argv, envp;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The same three files serve every run of this home. stdout and stderr are truncated on
        // open, so finish reads only this run's output from them.
        const std::string in = (home_ / "io/stdin").string(), out = (home_ / "io/stdout").string(),
                          err = (home_ / "io/stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A given descriptor is duplicated onto fd 2, so the child writes its stderr to the
        // caller's terminal side instead of io/stderr.
        if (stderr_fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // No controlling terminal, as under a timer: nothing may wait for an answer.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        // EXPECT is used rather than ASSERT, because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_EQ(posix_spawn(&pid, DUSTWICK_CLI_BINARY, &actions, &attributes, argv.data(), envp.data()), 0);
        // Both descriptions are needed only during the spawn call, so they are freed right after
        // it.
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

    // Blocks until the child ends, then reads its output files. A normal exit gives its own code,
    // 0 to 255. Death by a signal gives 1000 plus the signal number, so SIGINT would be 1002. A
    // test that expects 130 therefore shows the program caught the signal and exited on its own.
    Outcome finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        run.out = dw::testing::read_file(home_ / "io/stdout");
        run.err = dw::testing::read_file(home_ / "io/stderr");
        return run;
    }

    // Starts and waits in one step, with stderr going to io/stderr.
    Outcome run(const std::vector<std::string>& args, const std::string& input = {}) {
        return finish(start(args, input));
    }

  private:
    TempTree home_;
    std::vector<std::string> env_;
};

// Counts newline characters, so text whose last line lacks a newline counts one short.
std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Two sets of copies and a large file, all in one folder.
struct Fixture {
    TempTree tree;
    // The tests below count two duplicate sets here: the two a.jpg files (200000 bytes each) and
    // the three .raw files (300000 each).
    Fixture() {
        tree.file("photos/a.jpg", 200000, 1);
        tree.file("photos/copy/a.jpg", 200000, 1);
        tree.file("photos/b.raw", 300000, 2);
        tree.file("photos/b-again.raw", 300000, 2);
        tree.file("photos/b-third.raw", 300000, 2);
        tree.file("photos/single.txt", 5000, 3);
        // 3 << 20 is 3145728 bytes. It is the only file at or above 1M, and it shows as 3.00 MB.
        tree.file("photos/big.iso", 3 << 20, 4);
    }
    std::string dir(const char* sub = "photos") const { return (tree / sub).string(); }
};

TEST(CliBinary, UsageAndExitStatusTable) {
    CliHome home;
    Fixture f;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out_has;  // on stdout
        const char* err_has;  // on stderr; "" means stderr stays empty
    };
    // Statuses are 0 for success and 2 for a usage error (a bad, missing or unknown argument). A
    // well-formed command that fails on the disk, such as a missing folder or a file given as DIR,
    // gives 1.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: dustwick-cli", ""},
        {{"large", "--help"}, 0, "--min-size", ""},
        {{"version"}, 0, "dustwick-cli ", ""},
        {{}, 2, "", "dustwick-cli: "},
        {{"frobnicate"}, 2, "", "dustwick-cli: unknown command \"frobnicate\""},
        {{"large"}, 2, "", "DIR"},
        {{"large", f.dir(), "--min-size", "lots"}, 2, "", "dustwick-cli: --min-size: not a size: lots"},
        {{"large", f.dir(), "--older-than", "3w"}, 2, "", "--older-than: not a number of days"},
        {{"large", (f.tree / "nowhere").string()}, 1, "", " is not a folder\n"},
        {{"dupes", (f.tree / "photos/single.txt").string()}, 1, "", " is not a folder\n"},
        {{"large", f.dir(), "--min-size", "1M"}, 0, "big.iso", ""},
        {{"dupes", f.dir()}, 0, "2 sets of duplicates", ""},
        {{"space"}, 2, "", "DIR"},
        {{"space", f.dir(), "--depth", "0"}, 2, "", "--depth"},
        {{"space", (f.tree / "nowhere").string()}, 1, "", " is not a folder\n"},
        {{"space", f.dir(), "--depth", "3"}, 0, "big.iso\n", ""},
    };
    // Each case is a separate run in the same home; line rebuilds the command for the failure
    // messages.
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const Outcome r = home.run(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        // An empty out_has always matches, because finding an empty string returns 0. Those cases
        // do not check stdout at all.
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << line << "\n" << r.out;
        if (*c.err_has) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << line << "\n" << r.err;
            EXPECT_EQ(lines(r.err), 1u) << line << "\n" << r.err;  // one line, whatever went wrong
        } else {
            EXPECT_EQ(r.err, "") << line;  // no progress when stderr is no terminal
        }
    }
}

TEST(CliBinary, HumanOutputIsAnAlignedTableAndASummary) {
    CliHome home;
    Fixture f;
    const Outcome dupes = home.run({"dupes", f.dir()});
    ASSERT_EQ(dupes.status, 0) << dupes.err;
    // Heading, one row per copy (3 + 2), summary; the paths start in one column.
    EXPECT_EQ(lines(dupes.out), 7u) << dupes.out;
    // rfind from position 0 only tests a prefix, so the heading must start the output.
    EXPECT_EQ(dupes.out.rfind("SET  SIZE EACH  PATH\n", 0), 0u) << dupes.out;
    // b.raw is 300000 bytes, or 292.97 KB, shown with no decimals as 293 KB.
    EXPECT_NE(dupes.out.find("  1     293 KB  " + f.dir() + "/b-again.raw\n"), std::string::npos) << dupes.out;
    // Later rows of a set leave SET and SIZE EACH blank. Their paths start after 16 spaces, the
    // width of "  1     293 KB  ".
    EXPECT_NE(dupes.out.find("                " + f.dir() + "/b.raw\n"), std::string::npos) << dupes.out;
    // Wasted space counts all but one copy per set: 200000 + 2 × 300000 = 800000 bytes. That is
    // 781.25 KB, printed as 781 KB.
    EXPECT_NE(dupes.out.find("2 sets of duplicates, 781 KB wasted in " + f.dir()), std::string::npos) << dupes.out;

    // 100K is 102400 bytes. The two a.jpg, the three .raw and big.iso pass, while single.txt
    // (5000) does not, giving 6.
    const Outcome large = home.run({"large", f.dir(), "--min-size", "100K"});
    ASSERT_EQ(large.status, 0) << large.err;
    EXPECT_EQ(large.out.rfind("   SIZE  CHANGED  KIND", 0), 0u) << large.out;
    EXPECT_NE(large.out.find("3.00 MB  today"), std::string::npos) << large.out;
    EXPECT_NE(large.out.find("6 large files, "), std::string::npos) << large.out;
    // Every file was written just now: none is older than a day.
    const Outcome old = home.run({"large", f.dir(), "--min-size", "100K", "--older-than", "1d"});
    EXPECT_NE(old.out.find("0 large files, 0 B in "), std::string::npos) << old.out;

    // The largest entry, its share of the whole, and the six others folded into one row.
    const Outcome space = home.run({"space", f.dir(), "--top", "1"});
    ASSERT_EQ(space.status, 0) << space.err;
    // Four lines: the heading, big.iso, the folded row and the summary. The one folder counted is
    // photos/copy.
    EXPECT_EQ(lines(space.out), 4u) << space.out;
    EXPECT_EQ(space.out.rfind("   SIZE  SHARE  FILES  PATH\n3.00 MB  ", 0), 0u) << space.out;
    EXPECT_NE(space.out.find("%      1  big.iso\n"), std::string::npos) << space.out;
    EXPECT_NE(space.out.find("%      6  (6 smaller items)\n"), std::string::npos) << space.out;
    EXPECT_NE(space.out.find(" in 7 files and 1 folder under " + f.dir() + "\n"), std::string::npos) << space.out;
}

TEST(CliBinary, JsonIsTheCommandsReply) {
    CliHome home;
    Fixture f;
    dw::testing::TestApp page_side;
    // Each case pairs a command line with the in-process call whose reply the --json output must
    // equal. 150K must arrive as 150 << 10 = 153600 bytes, and the case without --min-size shows
    // the command line's default matches the page's.
    const std::pair<std::vector<std::string>, std::pair<const char*, dw::Json>> cases[] = {
        // First: once the page side holds a duplicate report, its map marks the copies.
        {{"space", f.dir(), "--json"}, {"scan_space", {{"root", f.dir()}}}},
        {{"dupes", f.dir(), "--json"}, {"scan_duplicates", {{"root", f.dir()}}}},
        {{"large", f.dir(), "--json", "--min-size", "150K"},
         {"scan_large_files", {{"root", f.dir()}, {"minBytes", 150 << 10}}}},
        {{"large", f.dir(), "--json"}, {"scan_large_files", {{"root", f.dir()}}}},
    };
    for (const auto& [args, call] : cases) {
        const Outcome r = home.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto expected = page_side.call(call.first, call.second);
        ASSERT_TRUE(expected) << expected.error();
        dw::Json printed = dw::Json::parse(r.out);
        // A map's number counts the maps of its own process.
        if (printed.contains("map")) printed["map"] = (*expected)["map"];
        EXPECT_EQ(printed, *expected) << args[0];
        // The whole reply is one compact line of JSON.
        EXPECT_EQ(lines(r.out), 1u);
    }
}

// Every file beneath `root`, to tell whether a run changed the disk.
std::vector<std::string> listing(const stdfs::path& root) {
    std::vector<std::string> names;
    // Folders are listed as well as files, but root itself is not.
    for (const auto& e : stdfs::recursive_directory_iterator(root)) names.push_back(e.path().string());
    // Sorting makes two listings comparable whatever order the iterator walks in.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CliBinary, CleanTable) {
    struct Case {
        const char* what;
        std::function<std::string(CliHome&, const Fixture&)> report;  // what goes into the report file
        std::vector<std::string> args;                                // after "clean"; FILE: the report
        bool on_stdin;
        int status;
        const char* out_has;
        const char* err_has;
        std::vector<const char*> gone;  // beneath the fixture's photos/; everything else stays
    };
    // These reports come from real scans of the case's own fixture, run with the same binary.
    auto dupes = [](CliHome& h, const Fixture& f) { return h.run({"dupes", f.dir(), "--json"}).out; };
    auto large = [](CliHome& h, const Fixture& f) {
        return h.run({"large", f.dir(), "--json", "--min-size", "1M"}).out;
    };
    // Builds a one-file large-files report by hand. An empty root means the fixture's photos
    // folder, and an empty path means its big.iso. FIXTURE and HOMEPARENT in either are filled in
    // later, once the case's temp folders exist.
    auto large_with = [](std::string root, std::string path) {
        return [root, path](CliHome&, const Fixture& f) {
            const std::string p = path.empty() ? f.dir() + "/big.iso" : path;
            const std::string r = root.empty() ? f.dir() : root;
            return dw::Json{{"root", r}, {"files", {{{"path", p}, {"bytes", 3 << 20}}}}}.dump();
        };
    };
    // Keep first and keep last choose within each set in the order the report lists it: a.jpg,
    // copy/a.jpg, and b-again.raw, b-third.raw, b.raw. First keeps a.jpg and b-again.raw; last
    // keeps copy/a.jpg and b.raw.
    const Case cases[] = {
        {"dupes from stdin, keep first",
         dupes,
         {"--from", "-", "--keep", "first", "--yes"},
         true,
         0,
         "Removed 3 items, freed 781 KB.",
         "",
         {"b-third.raw", "b.raw", "copy/a.jpg"}},
        {"dupes, keep last",
         dupes,
         {"--from", "FILE", "--keep", "last", "--yes", "--mode", "permanent"},
         false,
         0,
         "Removed 3 items",
         "",
         {"a.jpg", "b-again.raw", "b-third.raw"}},
        {"dry run",
         dupes,
         {"--from", "FILE", "--keep", "first", "--dry-run"},
         false,
         0,
         "3 items, 781 KB to move to the trash",
         "",
         {}},
        {"large files", large, {"--from", "-", "--yes"}, true, 0, "Removed 1 item, freed 3.00 MB.", "", {"big.iso"}},
        {"no --keep for duplicates",
         dupes,
         {"--from", "FILE", "--yes"},
         false,
         2,
         "",
         "needs --keep first or --keep last",
         {}},
        {"no terminal to ask on", dupes, {"--from", "-", "--keep", "first"}, true, 2, "", "add --yes", {}},
        {"neither --from nor --junk", dupes, {"--yes"}, false, 2, "", "either --from", {}},
        {"not JSON",
         [](CliHome&, const Fixture&) { return std::string("hello"); },
         {"--from", "-", "--yes"},
         true,
         1,
         "",
         "not a scan report",
         {}},
        {"path outside the report's folder",
         large_with("", "/etc/hostname"),
         {"--from", "FILE", "--yes", "--mode", "permanent"},
         false,
         1,
         "",
         "outside the folder it was made for: /etc/hostname",
         {}},
        {"path out through ..",
         large_with("", "FIXTURE/photos/../photos/big.iso"),
         {"--from", "-", "--yes"},
         true,
         0,
         "Removed 1 item",
         "",
         {"big.iso"}},
        {"the file system's root",
         large_with("/", ""),
         {"--from", "-", "--yes", "--mode", "permanent"},
         true,
         1,
         "",
         "/ is a protected folder",
         {}},
        {"a folder above home",
         large_with("HOMEPARENT", ""),
         {"--from", "-", "--yes", "--mode", "permanent"},
         true,
         1,
         "",
         "is a protected folder",
         {}},
        {"a report's folder that is gone",
         large_with("FIXTURE/gone", "FIXTURE/gone/x"),
         {"--from", "-", "--yes"},
         true,
         1,
         "",
         " is not a folder",
         {}},
    };
    // Each case gets a fresh home and fixture, since a clean changes the disk and the trash.
    for (const auto& c : cases) {
        CliHome home;
        Fixture f;
        std::string report = c.report(home, f);
        // Replaces every occurrence, searching again from the start after each replacement.
        auto replace = [](std::string& text, const std::string& from, const std::string& to) {
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        };
        replace(report, "FIXTURE", f.tree.root().string());
        // HOMEPARENT is the folder that holds the temp home, so it is a folder above HOME.
        replace(report, "HOMEPARENT", home.tree().root().parent_path().string());
        std::vector<std::string> args{"clean"};
        // FILE stands for report.json in the fixture's root. That is outside photos/, so writing
        // it never shows in the listings.
        for (const auto& a : c.args) args.push_back(a == "FILE" ? (f.tree / "report.json").string() : a);
        // The report is written to the file in every case. Stdin carries it only in on_stdin cases
        // and is empty otherwise.
        dw::testing::write_file(f.tree / "report.json", report);
        const auto before = listing(f.dir());
        const Outcome r = home.run(args, c.on_stdin ? report : std::string());
        // Usage errors give 2: no --keep for duplicates, no --yes without a terminal, or neither
        // --from nor --junk. A report that is not JSON, leaves its folder, or names a protected or
        // missing folder gives 1.
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.what << "\n" << r.out;
        if (*c.err_has) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.what << "\n" << r.err;
            EXPECT_EQ(lines(r.err), 1u) << c.what << "\n" << r.err;
        }
        // The expected listing is the earlier one minus the named files. Folders stay even when
        // emptied, as photos/copy does once copy/a.jpg goes.
        std::vector<std::string> expected;
        for (const auto& p : before) {
            bool goes = false;
            for (const char* g : c.gone) goes = goes || p == f.dir() + "/" + g;
            if (!goes) expected.push_back(p);
        }
        EXPECT_EQ(listing(f.dir()), expected) << c.what;
    }
}

TEST(CliBinary, CleanReportsWhatItLeftWithStatus3AndItsReplyAsJson) {
    CliHome home;
    Fixture f;
    const std::string report = home.run({"dupes", f.dir(), "--json"}).out;
    // A copy taken away after the report: the clean finds it gone, removes the rest.
    stdfs::remove(f.tree / "photos/copy/a.jpg");
    // The plan removes b-third.raw, b.raw and copy/a.jpg. The last is already gone, so 2 are
    // deleted and 1 fails, and a partial clean exits with 3.
    const Outcome r = home.run({"clean", "--from", "-", "--keep", "first", "--yes", "--json"}, report);
    EXPECT_EQ(r.status, 3) << r.err;
    const dw::Json summary = dw::Json::parse(r.out);
    EXPECT_EQ(summary["deletedCount"], 2);
    EXPECT_EQ(summary["failedCount"], 1);
    EXPECT_EQ(summary.size(), 8u) << r.out;  // the clean command's reply, nothing added
    // Trash is the default mode: the removed copies are in the temp home's trash.
    EXPECT_TRUE(stdfs::exists(home.tree() / "data/Trash/files/b.raw"));
}

TEST(CliBinary, SettingsStartupAndApps) {
    CliHome home;
    const auto& h = home.tree();
    h.file_with("config/autostart/foo.desktop",
                "[Desktop Entry]\nType=Application\nName=Foo Tool\nExec=/usr/bin/foo\n");
    h.file_with("config/autostart/twin-1.desktop",
                "[Desktop Entry]\nType=Application\nName=Twin\nExec=/usr/bin/twin\n");
    h.file_with("config/autostart/twin-2.desktop",
                "[Desktop Entry]\nType=Application\nName=Twin\nExec=/usr/bin/twin2\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out_has;
        const char* err_has;
    };
    // The cases run in order on one home, so each sees the changes made before it: get --json
    // finds permanent from the set above it. Twin matches both twin-1 and twin-2, so the name
    // alone fails with 1.
    const Case cases[] = {
        {{"settings", "get", "defaultCleanMode"}, 0, "trash\n", ""},
        {{"settings", "set", "defaultCleanMode", "permanent"}, 0, "defaultCleanMode = permanent\n", ""},
        {{"settings", "get", "--json"}, 0, "\"defaultCleanMode\":\"permanent\"", ""},
        {{"settings", "set", "intervalHours", "24"}, 0, "", ""},
        {{"settings", "get"}, 0, "intervalHours     24\n", ""},
        {{"settings", "set", "intervalHours", "soon"}, 2, "", "intervalHours is a whole number, not soon"},
        {{"settings", "set", "launchAtLogin", "maybe"}, 2, "", "launchAtLogin is true or false, not maybe"},
        {{"settings", "set", "colour", "red"}, 2, "", "no setting is named colour"},
        {{"settings", "set", "launchAtLogin", "true"}, 0, "", ""},
        {{"startup", "list"}, 0, "Foo Tool", ""},
        {{"startup", "disable", "Foo Tool"}, 0, "Foo Tool no longer starts at login.", ""},
        {{"startup", "list", "--json"}, 0, "\"name\":\"Foo Tool\"", ""},
        {{"startup", "enable", "Nobody"}, 1, "", "no startup item is named Nobody"},
        {{"startup", "enable", "Twin"}, 1, "", "Twin names 2 startup items: give one's id"},
        {{"startup"}, 2, "", "dustwick-cli: "},
        {{"apps", "--json"}, 0, "\"apps\":", ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const Outcome r = home.run(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << line << "\n" << r.out;
        // Unlike in the other tables, an empty err_has checks nothing here.
        if (*c.err_has) EXPECT_NE(r.err.find(c.err_has), std::string::npos) << line << "\n" << r.err;
    }
    // The settings went to the temp home's file, and launch at login starts the desktop program,
    // not the command line.
    EXPECT_NE(dw::testing::read_file(h / "config/Dustwick/settings.json").find("\"defaultCleanMode\": \"permanent\""),
              std::string::npos);
    const std::string entry = dw::testing::read_file(h / "config/autostart/dustwick.desktop");
    // The entry holds a quoted path ending in /dustwick and never names dustwick-cli.
    EXPECT_NE(entry.find("/dustwick\""), std::string::npos) << entry;
    EXPECT_EQ(entry.find("dustwick-cli"), std::string::npos) << entry;
    const std::string listing = home.run({"startup", "list"}).out;
    // After the disable, Foo Tool's row shows no in the column after its padded name.
    EXPECT_NE(listing.find("Foo Tool             no "), std::string::npos) << listing;
}

TEST(CliBinary, CleanOfTheJunkScansSelection) {
    CliHome home;
    const auto& h = home.tree();
    // An incomplete download left for days ("Incomplete downloads" is selected by default) and
    // a fresh one, which may still be running.
    const auto stale = h.file("Downloads/movie.mkv.part", 4000, 1);
    // set_last_write takes nanoseconds since the epoch; going five days back makes this download
    // stale.
    dw::testing::set_last_write(stale,
                                (std::chrono::system_clock::now() - std::chrono::hours(24 * 5)).time_since_epoch() /
                                    std::chrono::nanoseconds(1));
    const auto fresh = h.file("Downloads/now.part", 4000, 2);
    const Outcome dry = home.run({"clean", "--junk", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // 4000 bytes is 3.90625 KB, printed with two decimals as 3.91 KB. Only the stale file is
    // listed, so the total is 1 item.
    EXPECT_NE(dry.out.find("3.91 KB  " + stale.string() + "\n1 item, 3.91 KB to move to the trash\n"),
              std::string::npos)
        << dry.out;
    EXPECT_TRUE(stdfs::exists(stale));
    const Outcome clean = home.run({"clean", "--junk", "--yes", "--mode", "permanent"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_NE(clean.out.find("Removed 1 item, freed 3.91 KB."), std::string::npos) << clean.out;
    EXPECT_FALSE(stdfs::exists(stale));
    EXPECT_TRUE(stdfs::exists(fresh));
}

TEST(CliBinary, ProgressIsDrawnOnATerminalOnly) {
    CliHome home;
    Fixture f;
    const std::string report = home.run({"large", f.dir(), "--json", "--min-size", "1M"}).out;
    // Piped: the tables above already show stderr stays empty. On a terminal: the clean's bar,
    // redrawn in place and wiped before the summary.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(side, 0);
    const pid_t pid = home.start({"clean", "--from", "-", "--yes"}, report, side);
    // The test's copy of the slave is closed so that, once the child exits, no slave stays open
    // and reads on the master stop instead of waiting.
    close(side);
    const Outcome r = home.finish(pid);
    std::string drawn;
    char buffer[4096];
    // Reading after finish collects everything the child drew. The loop ends when read returns
    // zero or fails after the slave side has closed.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) drawn.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    EXPECT_EQ(r.status, 0);
    // \r returns to the start of the line and ESC [K erases to its end, so each redraw overwrites
    // the bar; this is the full bar for 1 of 1.
    EXPECT_NE(drawn.find("\r\033[K[########################] 1 of 1"), std::string::npos) << drawn;
    // The last four bytes are that erase, so no bar is left on the screen with the summary.
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << drawn;
    EXPECT_NE(r.out.find("Removed 1 item"), std::string::npos) << r.out;
}

TEST(CliBinary, CtrlCStopsALongScanWithStatus130) {
    CliHome home;
    TempTree tree;
    // Hundreds of equal files written sparse: comparing them reads for many seconds, the disk
    // holds nothing.
    for (int i = 0; i < 400; ++i) {
        const auto path = tree / ("copy-" + std::to_string(i) + ".img");
        // 400 files of 32 MiB each make 12.5 GiB in all, created by resizing empty files.
        dw::testing::write_file(path, "");
        stdfs::resize_file(path, 32ULL << 20);
    }
    const pid_t pid = home.start({"dupes", tree.root().string()});
    // The pause gives the program time to start comparing before SIGINT arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const Outcome r = home.finish(pid);
    const auto took = std::chrono::steady_clock::now() - sent;
    // 130 is 128 plus SIGINT's 2, the usual shell status for Ctrl-C, and here it is an exit code
    // rather than death by the signal. stdout stays empty, with no partial report.
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.err, "dustwick-cli: operation cancelled\n");
    EXPECT_EQ(r.out, "");
    // The time from the signal to the exit is bounded, so cancelling must stop the comparison
    // promptly rather than at its end.
    EXPECT_LT(took, std::chrono::seconds(3));
}

}  // namespace
