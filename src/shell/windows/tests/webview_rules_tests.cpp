// The WebView2 window's rules: what the page posts, what the view may load and show, the dropped
// paths, the keys it keeps, where the window goes and where its browser keeps its data.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "fs/utf16.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "settings/settings_store.hpp"
#include "shell/assets/page_assets.hpp"
#include "shell/windows/dropped_files.hpp"
#include "shell/windows/front_end_rules.hpp"
#include "shell/windows/page_address.hpp"
#include "shell/windows/view_keys.hpp"
#include "shell/windows/web_messages.hpp"
#include "shell/windows/window_placement.hpp"

namespace dw::winshell {
namespace {

// Names the alternative read_web_message chose by its index, so it depends on WebMessage listing
// unanswerable, call and drop first, in that order; any later index counts as refused.
std::string kind_of(const WebMessage& message) {
    switch (message.index()) {
        case 0: return "unanswerable";
        case 1: return "call";
        case 2: return "drop";
        default: return "refused";
    }
}

// A message with a usable id is answered even when it is bad: an empty, missing or non-text
// command, or arguments other than an object or null, make it refused. Nothing can be answered
// when the id is missing, null, an object, empty or 129 characters long, or when the text is not
// one whole JSON object. A drop needs drop set to exactly true, and a message with id and cmd is a
// call first.
TEST(WebMessages, EachMessageIsACallADropARefusalOrNothingToAnswer) {
    struct Case {
        std::string json, kind;
    } cases[] = {
        {R"({"id":"a1-1","cmd":"get_settings","args":{}})", "call"},
        {R"({"id":7,"cmd":"get_settings"})", "call"},                 // no arguments
        {R"({"id":7,"cmd":"get_settings","args":null})", "call"},
        {R"({"drop":true})", "drop"},
        {R"({"id":7,"cmd":"","args":{}})", "refused"},
        {R"({"id":7,"args":{}})", "refused"},                         // no command
        {R"({"id":7,"cmd":["scan_junk"]})", "refused"},               // a command that is not a text
        {R"({"id":7,"cmd":"clean_files","args":["C:\\"]})", "refused"},  // arguments not an object
        {R"({"id":7,"cmd":"clean_files","args":"C:\\"})", "refused"},
        {R"({"cmd":"get_settings"})", "unanswerable"},                // no id to answer under
        {R"({"id":null,"cmd":"get_settings"})", "unanswerable"},
        {R"({"id":{"n":1},"cmd":"get_settings"})", "unanswerable"},
        {R"({"id":"","cmd":"get_settings"})", "unanswerable"},
        {R"({"id":")" + std::string(129, 'x') + R"(","cmd":"get_settings"})", "unanswerable"},
        {R"({"drop":"yes"})", "unanswerable"},
        {R"({"drop":true,"id":7,"cmd":"scan_junk"})", "call"},          // a call is never a drop
        {R"("get_settings")", "unanswerable"},
        {R"([7,"get_settings"])", "unanswerable"},
        {R"({"id":7,"cmd":"get_settings")", "unanswerable"},           // cut short
        {"", "unanswerable"},
    };
    for (const auto& c : cases) EXPECT_EQ(kind_of(read_web_message(c.json)), c.kind) << c.json;

    // The call keeps id, command and arguments as sent, and missing arguments become an empty
    // object. A refusal keeps its id so that the error reply can go out under it.
    auto call = std::get<WebCall>(read_web_message(R"({"id":"p-3","cmd":"scan_large_files","args":{"root":"C:\\"}})"));
    EXPECT_EQ(call.id, Json("p-3"));
    EXPECT_EQ(call.command, "scan_large_files");
    EXPECT_EQ(call.args, (Json{{"root", "C:\\"}}));
    EXPECT_EQ(std::get<WebCall>(read_web_message(R"({"id":1,"cmd":"x"})")).args, Json::object());
    auto refused = std::get<RefusedCall>(read_web_message(R"({"id":"p-4","cmd":"clean_files","args":[1]})"));
    EXPECT_EQ(refused.id, Json("p-4"));
    EXPECT_EQ(refused.reason, "The Dustwick window received a call of clean_files whose arguments are not an object.");
}

// Size is checked before parsing: a message of exactly kMaxWebMessageBytes is read, one byte more
// is not. Depth counts every object and array, so one array more than the accepted case makes 65
// levels and is refused.
TEST(WebMessages, OversizedOrDeeplyNestedMessagesAreNeverParsed) {
    const std::string head = R"({"id":1,"cmd":"clean_files","args":{"paths":[")";
    const std::string tail = R"("]}})";
    std::string fits = head + std::string(kMaxWebMessageBytes - head.size() - tail.size(), 'a') + tail;
    EXPECT_EQ(kind_of(read_web_message(fits)), "call");
    std::string over = head + std::string(kMaxWebMessageBytes - head.size() - tail.size() + 1, 'a') + tail;
    EXPECT_EQ(kind_of(read_web_message(over)), "unanswerable");

    auto nested = [](int depth) {
        return R"({"id":1,"cmd":"x","args":{"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
    };
    EXPECT_EQ(kind_of(read_web_message(nested(62))), "call");  // 64 levels with the two objects
    EXPECT_EQ(kind_of(read_web_message(nested(63))), "unanswerable");
    EXPECT_EQ(kind_of(read_web_message(std::string(1'000'000, '['))), "unanswerable");
}

// Ids are compared as JSON values, so 1 and "1" are different calls. After a-1 ends and begins
// again, three ids are in flight.
TEST(WebMessages, ACallIdIsServedOnceUntilItsReplyAndNumbersAndTextsDiffer) {
    CallsInFlight calls;
    EXPECT_TRUE(calls.begin(Json("a-1")));
    EXPECT_FALSE(calls.begin(Json("a-1")));  // reused while awaiting its reply
    EXPECT_TRUE(calls.begin(Json(1)));
    EXPECT_TRUE(calls.begin(Json("1")));
    calls.end(Json("a-1"));
    EXPECT_TRUE(calls.begin(Json("a-1")));  // answered: free again
    EXPECT_EQ(calls.size(), 3u);
}

// Replies carry ok, or error for a failure. An empty result or payload is sent as null.
TEST(WebMessages, RepliesEventsAndDropsAsThePageReadsThem) {
    EXPECT_EQ(Json::parse(reply_message(Json("a-1"), Json{{"x", 1}})), (Json{{"reply", "a-1"}, {"ok", {{"x", 1}}}}));
    EXPECT_EQ(Json::parse(reply_message(Json(3), Json())), (Json{{"reply", 3}, {"ok", nullptr}}));
    EXPECT_EQ(Json::parse(reply_message(Json("a-2"), fail(std::string("Command nope not found")))),
              (Json{{"reply", "a-2"}, {"error", "Command nope not found"}}));
    EXPECT_EQ(Json::parse(event_message("scan-progress", Json{{"percent", 5}})),
              (Json{{"event", "scan-progress"}, {"payload", {{"percent", 5}}}}));
    EXPECT_EQ(Json::parse(event_message("tray-scan-requested", Json())),
              (Json{{"event", "tray-scan-requested"}, {"payload", nullptr}}));
    EXPECT_EQ(Json::parse(drop_message({"C:\\Users\\ann\\Videos"})), (Json{{"drop", {"C:\\Users\\ann\\Videos"}}}));
    // A name that is not UTF-8 still reaches the page, replaced.
    EXPECT_EQ(Json::parse(reply_message(Json(1), Json(std::string("a\xff")))).at("ok"), Json("a\xEF\xBF\xBD"));
}

// Only https on the page's host, compared without regard to case and with no port or user part,
// stays in the view. Other http or https addresses open in the browser, including the host used as
// a prefix, as a user name or in the query. Every other scheme, and an empty address, is refused.
// is_page_address is true exactly for Stay.
TEST(PageAddress, OnlyThePagesOwnOriginAndNothingThatLooksLikeIt) {
    struct Case {
        std::string url;
        Navigation verdict;
    } cases[] = {
        {"https://dustwick.example/index.html", Navigation::Stay},
        {"https://dustwick.example/", Navigation::Stay},
        {"https://dustwick.example", Navigation::Stay},
        {"https://dustwick.example/index.html#/large", Navigation::Stay},
        {"https://dustwick.example?x=1", Navigation::Stay},
        {"HTTPS://Dustwick.Example/index.html", Navigation::Stay},
        {"https://dustwick.example.evil.test/", Navigation::OpenInBrowser},
        {"https://dustwick.example@evil.test/", Navigation::OpenInBrowser},
        {"https://dustwick.example:8443/", Navigation::OpenInBrowser},
        {"http://dustwick.example/", Navigation::OpenInBrowser},  // not the page's scheme
        {"https://evil.test/?https://dustwick.example/", Navigation::OpenInBrowser},
        {"https://www.hollowmere.example/help", Navigation::OpenInBrowser},
        {"file:///C:/Windows/win.ini", Navigation::Refuse},
        {"javascript:alert(1)", Navigation::Refuse},
        {"data:text/html,<p>hi", Navigation::Refuse},
        {"about:blank", Navigation::Refuse},
        {"ms-settings:appsfeatures", Navigation::Refuse},
        {"", Navigation::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_navigation(c.url), c.verdict) << c.url;
        EXPECT_EQ(is_page_address(c.url), c.verdict == Navigation::Stay) << c.url;
    }
}

TEST(PageAddress, RequestsMapToStoredFilesAndNeverClimb) {
    const PageAsset* index = find_page_asset("/index.html");
    ASSERT_NE(index, nullptr);
    // The loop keeps the last script under /assets/, whichever name it has.
    const PageAsset* script = nullptr;
    for (const auto& asset : page_assets())
        if (asset.path.starts_with("/assets/") && asset.path.ends_with(".js")) script = &asset;
    ASSERT_NE(script, nullptr);
    const std::string origin(kPageOrigin);
    const std::string script_path(script->path);

    // Paths are matched case-sensitively after the query and fragment are dropped, and the bare
    // origin and / both give index.html. Any dot segment, encoded or not, any backslash and any
    // other host give no asset and a 404.
    struct Case {
        std::string url;
        const PageAsset* asset;  // null: not found
    } cases[] = {
        {std::string(kPageStart), index},
        {origin, index},
        {origin + "/", index},
        {origin + "/?reload=1", index},
        {origin + "/index.html?v=2#/settings", index},
        {origin + script_path, script},
        {origin + script_path + "?import", script},
        {origin + "/nope.js", nullptr},
        {origin + "/INDEX.HTML", nullptr},
        {origin + "/assets/../index.html", nullptr},
        {origin + "/assets/%2e%2e/index.html", nullptr},
        {origin + "/assets/%2E%2E/index.html", nullptr},
        {origin + "/./index.html", nullptr},
        {origin + "/..\\index.html", nullptr},
        {origin + "/assets\\..\\index.html", nullptr},
        {"https://evil.test/index.html", nullptr},
        {"https://dustwick.example.evil.test/index.html", nullptr},
    };
    for (const auto& c : cases) {
        PageFile file = page_file_for(c.url);
        EXPECT_EQ(file.asset, c.asset) << c.url;
        EXPECT_EQ(file.status, c.asset ? 200 : 404) << c.url;
    }
}

TEST(PageAddress, TheStoredFileIsServedWithItsTypeAndThePagesPolicy) {
    const PageAsset* index = find_page_asset("/index.html");
    ASSERT_NE(index, nullptr);
    // Content-Type comes first, with the asset's own type. The page's policy limits default and
    // script sources to its own origin, and caching is off.
    std::string headers = page_response_headers(*index);
    EXPECT_TRUE(headers.starts_with("Content-Type: " + std::string(index->mime) + "\r\n")) << headers;
    EXPECT_NE(headers.find("\r\nContent-Security-Policy: default-src 'self'; script-src 'self'"), std::string::npos);
    EXPECT_NE(headers.find("\r\nCache-Control: no-store"), std::string::npos);
    EXPECT_FALSE(headers.ends_with("\r\n")) << "the view takes no empty last line";
}

// Kept: drive paths with either slash and UNC paths with a server, turned into UTF-8 with an
// unpaired surrogate replaced by U+FFFD. Left out: empty, relative and drive-relative paths, and a
// bare \\.
TEST(DroppedFiles, PathsReachThePageAsUtf8AndNonPathsAreLeftOut) {
    std::vector<std::u16string> reported{
        u"C:\\Users\\ann\\Videos",
        u"",
        u"d:/Photos/2024",
        u"\\\\nas\\share\\Music",
        u"relative\\file.txt",
        u"C:file.txt",                         // relative to the drive's current folder
        u"\\\\",                               // no server
        u"C:\\Users\\ann\\Gr\u00fc\u00dfe \U0001F600",
        std::u16string(u"C:\\bad") + char16_t(0xD800) + u"x",  // an unpaired surrogate
    };
    EXPECT_EQ(dropped_paths(reported),
              (std::vector<std::string>{"C:\\Users\\ann\\Videos", "d:/Photos/2024", "\\\\nas\\share\\Music",
                                        "C:\\Users\\ann\\Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80",
                                        "C:\\bad\xEF\xBF\xBDx"}));
    EXPECT_TRUE(dropped_paths({}).empty());
}

TEST(ViewKeys, ReloadHistoryAndDeveloperKeysAreKeptFromThePage) {
    constexpr unsigned F5 = 0x74, F12 = 0x7B, Left = 0x25, Refresh = 0xA8, Back = 0xA6;
    const Modifiers none{}, ctrl{true, false, false}, ctrl_shift{true, true, false}, alt{false, false, true},
        shift{false, true, false};
    struct Case {
        unsigned key;
        Modifiers held;
        bool blocked_release, blocked_debug;
    } cases[] = {
        {F5, none, true, true},         {F5, ctrl, true, true},          {F5, shift, true, true},
        {'R', ctrl, true, true},        {'R', ctrl_shift, true, true},   {'R', none, false, false},
        {Refresh, none, true, true},    {Back, none, true, true},        {Left, alt, true, true},
        {Left, none, false, false},     {Left, ctrl, false, false},      {F12, none, true, false},
        {'I', ctrl_shift, true, false}, {'J', ctrl_shift, true, false},  {'C', ctrl_shift, true, false},
        {'C', ctrl, false, false},      {'U', ctrl, true, false},        {'V', ctrl, false, false},
        {'A', ctrl, false, false},      {'F', ctrl, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blocks_view_key(c.key, c.held, false), c.blocked_release) << c.key;
        EXPECT_EQ(blocks_view_key(c.key, c.held, true), c.blocked_debug) << c.key;
    }
}

// Centring rounds down: (1920 - 1116) / 2 = 402 and (1040 - 759) / 2 = 140, and at 144 dpi (3840 -
// 1666) / 2 = 1087 and (2100 - 1119) / 2 = 490. The offsets are added to the work area's own
// corner, so -1920 + 402 = -1518 and 40 + 140 = 180.
TEST(WindowPlacement, CentredAtItsLogicalSizeOnEveryScale) {
    // The frame adds 16 pixels to the width and 39 to the height, unscaled, around the scaled
    // page: 1100 + 16 = 1116 and 720 + 39 = 759.
    const Frame frame{8, 31, 8, 8};
    // 1920 × 1040 of work area at 100 %: 1100 × 720 of page, the frame around it.
    EXPECT_EQ(initial_window_rect({0, 0, 1920, 1040}, 96, frame), (Rect{402, 140, 402 + 1116, 140 + 759}));
    // At 150 % the page is 1650 × 1080 pixels: on 3840 × 2100 it fits and is centred.
    EXPECT_EQ(initial_window_rect({0, 0, 3840, 2100}, 144, frame), (Rect{1087, 490, 1087 + 1666, 490 + 1119}));
    // A work area that does not start at 0 (the taskbar on the left, a second monitor).
    EXPECT_EQ(initial_window_rect({-1920, 40, 0, 1080}, 96, frame), (Rect{-1518, 180, -1518 + 1116, 180 + 759}));
    // A dpi of 0 leaves the value unscaled; otherwise the result is value * dpi / 96, so 900 at
    // 120 dpi gives 1125.
    EXPECT_EQ(scale_to_dpi(1100, 0), 1100);
    EXPECT_EQ(scale_to_dpi(900, 120), 1125);
    // The minimum page is 900 × 620 logical pixels: 900 + 16 = 916 and 620 + 39 = 659 at 96 dpi,
    // and 1800 + 16 and 1240 + 39 at 192 dpi.
    EXPECT_EQ(minimum_window_size(96, frame), (Size{916, 659}));
    EXPECT_EQ(minimum_window_size(192, frame), (Size{1816, 1279}));
}

TEST(WindowPlacement, ASmallWorkAreaCutsTheWindowButNotBelowItsMinimum) {
    // At 120 dpi the page would be 1375 + 16 = 1391 wide, cut to 1366, which stays above the 1141
    // minimum. The minimum height, 775 + 39 = 814, beats the area's 728, so the window runs past
    // the bottom.
    const Frame frame{8, 31, 8, 8};
    // 1024 × 728 at 100 %: the 1116 × 759 window is cut to the work area, still above 916 × 659.
    EXPECT_EQ(initial_window_rect({0, 0, 1024, 728}, 96, frame), (Rect{0, 0, 1024, 728}));
    // At 125 % on 1366 × 728 the minimum (1141 × 814) is more than the height: kept, from the top.
    EXPECT_EQ(initial_window_rect({0, 0, 1366, 728}, 120, frame), (Rect{0, 0, 1366, 814}));
}

TEST(LocalDataDir, TheBrowsersDataLiveOutsideTheFolderThatPreparingRemovalDeletes) {
    FakeKnownFolders folders;
    // Without the known folders there is no local data folder.
    EXPECT_EQ(local_data_dir(folders), std::nullopt);
    folders.set(KnownFolder::RoamingAppData, "C:/Users/ann/AppData/Roaming");
    folders.set(KnownFolder::LocalAppData, "C:/Users/ann/AppData/Local");
    auto local = local_data_dir(folders);
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, std::filesystem::path("C:/Users/ann/AppData/Local") / "Dustwick");
    auto removed = app_data_dir(folders);
    ASSERT_TRUE(removed);
    // lexically_relative gives an empty path when the two paths cannot be related, and one
    // starting with .. when the path lies outside the folder; either means not inside.
    auto inside = [](const std::filesystem::path& folder, const std::filesystem::path& path) {
        auto rel = path.lexically_relative(folder);
        return !rel.empty() && *rel.begin() != "..";
    };
    // The WebView2 data folder lies under LocalAppData, outside app_data_dir, so deleting that
    // folder leaves the browser's data alone.
    EXPECT_FALSE(inside(*removed, *local / std::string(kWebViewDataFolder)));
}

}  // namespace
}  // namespace dw::winshell
