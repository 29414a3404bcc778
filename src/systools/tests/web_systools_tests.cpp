// The system tools through the real dustwick-web, over a scratch home and configuration folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "bridge/json.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {

namespace stdfs = std::filesystem;

// dustwick-web started with only the given environment; stopped with SIGTERM at the end.
class WebShell {
public:
    // Starts the server with port 0 and reads its first line of output to learn which port it is
    // listening on.
    explicit WebShell(std::vector<std::string> env) : env_(std::move(env)) {
        int out[2];
        // When the pipe cannot be made, pid_ and port_ stay 0: port() reports 0 and the destructor
        // signals nothing.
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end; the read end is closed in the
        // child, so only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> envp;
        // envp points into the strings of env_, which stays alive as a member while posix_spawn
        // reads them.
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(DUSTWICK_WEB_BINARY), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        // posix_spawn runs the binary at the given path without a PATH search; on failure pid_ is
        // reset so the destructor has no process to stop.
        if (posix_spawn(&pid_, DUSTWICK_WEB_BINARY, &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end, so read returns end of file if the child
        // exits without printing a line, instead of blocking for good.
        close(out[1]);
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        std::smatch m;
        if (std::regex_match(line, m, std::regex(R"(Dustwick is running at http://127\.0\.0\.1:(\d+)/#token=.*)")))
            port_ = std::stoi(m[1]);
    }
    ~WebShell() {
        // Nothing to stop when the spawn failed or never happened.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the server to exit, so it is gone before the test's scratch tree is removed.
        waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }

    // The reply's "ok" value; a failure of the test when the call fails.
    Json call(const std::string& command, const Json& args = Json::object()) {
        // A new client for each call, at the port read from the server's first line.
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(30, 0);
        // The token header must equal DUSTWICK_WEB_TOKEN in the environment the server was started
        // with.
        auto r = c.Post("/ipc/" + command, {{"X-Dustwick-Token", "systools"}}, args.dump(), "application/json");
        if (!r) {
            ADD_FAILURE() << command << ": no reply";
            return Json();
        }
        Json body = Json::parse(r->body);
        if (!body.contains("ok")) ADD_FAILURE() << command << ": " << r->body;
        // A null Json when the reply has no "ok", after the failure has already been recorded.
        return body.value("ok", Json());
    }

private:
    std::vector<std::string> env_;
    pid_t pid_ = 0;
    int port_ = 0;
};

// Switches a user entry off and on through the web server, then checks that prepare_uninstall
// undoes the switch-off, the saved settings and the login registration.
TEST(WebSystools, SwitchesStartupItemsAndPreparesRemoval) {
    dw::testing::TempTree tree;
    const auto config = tree.folder("config");
    const auto autostart = tree.folder("config/autostart");
    tree.file_with("config/autostart/notes.desktop", "[Desktop Entry]\nName=Notes\nExec=notes --hidden\n");
    tree.file_with("etc/autostart/agent.desktop", "[Desktop Entry]\nName=Agent\nExec=agent\n");
    // The server sees only these variables: home and every configuration, data and Flatpak folder
    // are in the scratch tree, and the token matches the header call sends; web is declared after
    // tree, so it is stopped first.
    WebShell web({"HOME=" + tree.root().string(), "XDG_CONFIG_HOME=" + config.string(),
                  "XDG_CONFIG_DIRS=" + (tree / "etc").string(), "XDG_DATA_HOME=" + (tree / "data").string(),
                  "FLATPAK_USER_DIR=" + (tree / "flatpak-user").string(),
                  "FLATPAK_SYSTEM_DIR=" + (tree / "flatpak-system").string(),
                  "FLATPAK_CONFIG_DIR=" + (tree / "flatpak-config").string(), "DUSTWICK_WEB_TOKEN=systools"});
    // Port 0 means the server did not start or printed an unexpected first line.
    ASSERT_GT(web.port(), 0);

    const std::string notes = (autostart / "notes.desktop").string();
    const std::string aside = (autostart / ".dustwick-disabled" / "notes.desktop").string();
    // The system entry Agent is first and the user's Notes second.
    Json items = web.call("list_startup_items")["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["name"], "Agent");
    EXPECT_EQ(items[0]["protected"], true);
    EXPECT_EQ(items[1]["id"], notes);
    EXPECT_EQ(items[1]["enabled"], true);

    EXPECT_EQ(web.call("set_startup_enabled", Json{{"id", notes}, {"enabled", false}}), Json());
    items = web.call("list_startup_items")["items"];
    // Switched off, the entry is listed under its kept-aside path.
    EXPECT_EQ(items[1]["id"], aside);
    EXPECT_EQ(items[1]["enabled"], false);
    EXPECT_TRUE(stdfs::exists(aside));
    EXPECT_FALSE(stdfs::exists(notes));
    EXPECT_EQ(web.call("set_startup_enabled", Json{{"id", aside}, {"enabled", true}}), Json());
    EXPECT_TRUE(stdfs::exists(notes));
    EXPECT_EQ(web.call("list_startup_items")["items"][1]["enabled"], true);

    // Switched off again, with settings saved and launch at login on: removal undoes all three.
    EXPECT_EQ(web.call("set_startup_enabled", Json{{"id", notes}, {"enabled", false}}), Json());
    Json settings = web.call("get_settings");
    settings["launchAtLogin"] = true;
    web.call("save_settings", Json{{"newSettings", settings}});
    // Settings are saved as Dustwick/settings.json under XDG_CONFIG_HOME, and launch at login
    // writes dustwick.desktop into the user's autostart folder.
    ASSERT_TRUE(stdfs::exists(config / "Dustwick" / "settings.json"));
    ASSERT_TRUE(stdfs::exists(autostart / "dustwick.desktop"));

    Json summary = web.call("prepare_uninstall");
    EXPECT_EQ(summary["restoredStartupItems"], Json::array({"Notes"}));
    EXPECT_EQ(summary["settingsRemoved"], true);
    EXPECT_EQ(summary["finishHint"], "Quit Dustwick, then remove it with your software center or package manager.");
    EXPECT_TRUE(stdfs::exists(notes));
    EXPECT_FALSE(stdfs::exists(autostart / ".dustwick-disabled"));
    EXPECT_FALSE(stdfs::exists(autostart / "dustwick.desktop"));
    EXPECT_FALSE(stdfs::exists(config / "Dustwick"));
    // The system entry is left as it was.
    EXPECT_TRUE(stdfs::exists(tree / "etc/autostart/agent.desktop"));

    // Nothing left to do the second time.
    summary = web.call("prepare_uninstall");
    // A second run has no entries to restore, yet still reports the settings as removed although
    // the folder is already gone.
    EXPECT_EQ(summary["restoredStartupItems"], Json::array());
    EXPECT_EQ(summary["settingsRemoved"], true);
}

}  // namespace
}  // namespace dw
