// The maker's site pages: addresses, refusals, open_site_page and default_scan_root.
#include <gtest/gtest.h>

#include "platform/fake/fake_environment.hpp"
#include "site/site_pages.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {

// The address rule alone, with a fake environment and a base passed in, checked both with and
// without an override.
TEST(SitePages, AddressesAndRefusals) {
    FakeEnvironment env;
    EXPECT_EQ(*site_page_address("/help", env, "https://site.test"), "https://site.test/help");
    EXPECT_EQ(*site_page_address("/download", env, "https://site.test"), "https://site.test/download");
    // Each variant differs from an allowed page only in case, a trailing slash, a query, a
    // fragment, a missing leading slash, or by being empty or the bare root, and each must be
    // refused.
    for (const char* bad : {"", "/Help", "/help/", "/help?x=1", "help", "/help#a", "/"})
        EXPECT_EQ(site_page_address(bad, env, "https://site.test").error(), "Unknown page.") << bad;
    env.set("DUSTWICK_SITE_URL", "");
    EXPECT_EQ(*site_page_address("/terms", env, "https://site.test"), "https://site.test/terms");
    env.set("DUSTWICK_SITE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(*site_page_address("/privacy", env, "https://site.test"), "http://127.0.0.1:9/privacy");
}

// The commands as the page calls them, through the test back end's fake link opener, environment
// and folders.
TEST(SitePages, OpenSitePageAndDefaultScanRoot) {
    dw::testing::TestBackend b;
    // The extra "extra" argument does not make the call fail.
    auto out = b.call("open_site_page", Json{{"path", "/help"}, {"extra", 1}});
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->is_null());
    EXPECT_EQ(b.links.opened(), std::vector<std::string>{std::string(built_in_site_url()) + "/help"});

    EXPECT_EQ(b.call("open_site_page", Json{{"path", "/HELP"}}).error(), "Unknown page.");
    EXPECT_EQ(b.links.opened().size(), 1u);  // nothing started for a refused page

    // The environment override is read on each call, not once at start.
    b.env.set("DUSTWICK_SITE_URL", "https://other.test");
    ASSERT_TRUE(b.call("open_site_page", Json{{"path", "/terms"}}).has_value());
    EXPECT_EQ(b.links.opened().back(), "https://other.test/terms");

    // A failure set on the fake opener must come back as the command's error, word for word.
    b.links.failure = "Operation not supported";
    EXPECT_EQ(b.call("open_site_page", Json{{"path", "/terms"}}).error(), "Operation not supported");

    // The test back end's profile folder is its temporary directory's root.
    EXPECT_EQ(*b.call("default_scan_root"), b.dir.root().string());
    b.folders.unset(KnownFolder::Profile);
    EXPECT_EQ(*b.call("default_scan_root"), "");

    EXPECT_EQ(*b.call("support_address"), std::string(built_in_support_address()));
}

}  // namespace
}  // namespace dw
