// The rules of the window's channel: reading the page's calls, the scripts that answer it, and
// dropped URIs turned into paths.
#include <gtest/gtest.h>

#include "shell/gtk/dropped_uris.hpp"
#include "shell/gtk/page_messages.hpp"

namespace dw {
namespace {

// Each case pairs a message with the dump its args should give: missing and null both give {},
// while an array is kept as sent.
TEST(ReadPageCall, TakesTheCallAndDefaultsMissingArguments) {
    struct Case {
        const char* message;
        const char* args;
    };
    for (const Case& c : {Case{R"({"id":3,"cmd":"get_settings","args":{"a":[1]}})", R"({"a":[1]})"},
                          Case{R"({"id":4,"cmd":"get_settings"})", "{}"},
                          Case{R"({"id":5,"cmd":"get_settings","args":null})", "{}"},
                          // The page's ids carry a prefix drawn at each load.
                          Case{R"({"id":"9f3a-12","cmd":"get_settings"})", "{}"},
                          // Not an object: handed on, so the command reports its own argument error.
                          Case{R"({"id":6,"cmd":"get_settings","args":[1]})", "[1]"}}) {
        auto read = read_page_call(c.message);
        ASSERT_TRUE(read) << c.message;
        ASSERT_TRUE(read->call) << c.message;
        EXPECT_EQ(read->call->command, "get_settings");
        EXPECT_EQ(read->call->args.dump(), c.args) << c.message;
        // The id inside the call must be the same value as the id read beside it.
        EXPECT_EQ(read->call->id, read->id);
    }
}

TEST(ReadPageCall, IgnoresMessagesWithoutACallIdAndAnswersThoseWithoutACommand) {
    // None of these has a usable id (not JSON, not an object, no id, a null id, an array id), so
    // none gets any answer.
    for (const char* message : {"not json", "[1,2]", R"({"cmd":"get_settings"})", R"({"id":null,"cmd":"x"})",
                                R"({"id":[7],"cmd":"x"})"})
        EXPECT_FALSE(read_page_call(message)) << message;

    // An id without cmd still gives a read that holds the id, with a failed call, so the page
    // hears back.
    auto read = read_page_call(R"({"id":8,"args":{}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, Json(8));
    EXPECT_FALSE(read->call);
}

TEST(PageScripts, CallThePageFunctionsOnlyWhenTheyExist) {
    // The expected text shows the guard and the ok wrapper around the outcome dumped as compact
    // JSON.
    EXPECT_EQ(reply_script(Json(3), CommandOutcome(Json{{"minimiseToTray", true}})),
              R"(window.__dustwick&&window.__dustwick.reply(3,{"ok":{"minimiseToTray":true}});)");
    EXPECT_EQ(reply_script(Json(4), CommandOutcome(fail(std::string("Command x not found")))),
              R"(window.__dustwick&&window.__dustwick.reply(4,{"error":"Command x not found"});)");
    // An empty outcome is sent as {"ok":null}, not as an error.
    EXPECT_EQ(reply_script(Json(5), CommandOutcome(Json())), R"(window.__dustwick&&window.__dustwick.reply(5,{"ok":null});)");
    EXPECT_EQ(reply_script(Json("9f3a-12"), CommandOutcome(Json())),
              R"(window.__dustwick&&window.__dustwick.reply("9f3a-12",{"ok":null});)");
    EXPECT_EQ(event_script("tray-scan-requested", Json()),
              R"(window.__dustwick&&window.__dustwick.event("tray-scan-requested",null);)");
    // JSON escaping keeps the quotes inside a path from ending the script's string literal.
    EXPECT_EQ(drop_script({"/home/a/My \"folder\""}),
              R"(window.__dustwick&&window.__dustwick.drop(["/home/a/My \"folder\""]);)");
}

TEST(PageScripts, TextThatIsNotUtf8StillReachesThePage) {
    // The literal is split so that b is not read as part of the \xff escape.
    std::string bad = "a\xff" "b";
    // The invalid byte is replaced by U+FFFD, whose UTF-8 bytes are EF BF BD, rather than making
    // the dump throw.
    EXPECT_EQ(event_script("scan-progress", Json{{"path", bad}}),
              "window.__dustwick&&window.__dustwick.event(\"scan-progress\",{\"path\":\"a\xEF\xBF\xBD" "b\"});");
    EXPECT_NO_THROW(reply_script(Json(1), CommandOutcome(fail(bad))));
}

TEST(DroppedUris, KeepsLocalFilesAsText) {
    std::vector<std::string> uris = {
        "file:///tmp/My%20Folder",       // escaped characters
        "https://example.com/page",       // not a file
        "file://elsewhere.example/data",  // a file on another machine
        "file://localhost/srv/x",
        "file:///tmp/bad%FFname",  // a name that is not UTF-8
        "not a uri",
    };
    // Only file URIs for this machine remain (an empty host or localhost), with escapes decoded;
    // the web address, the remote host and the text that is no URI are dropped.
    EXPECT_EQ(local_paths_from_uris(uris),
              (std::vector<std::string>{"/tmp/My Folder", "/srv/x", "/tmp/bad\xEF\xBF\xBDname"}));
}

}  // namespace
}  // namespace dw
