/*
 * Checks the bucket boundaries, the exact request built for one event from a fixed config and fake
 * environment, and how environment overrides and empty settings decide the IDs used or drop the
 * request.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/fake/fake_environment.hpp"
#include "telemetry/buckets.hpp"
#include "telemetry/usage_event_sender.hpp"

namespace dw {
namespace {

TEST(Buckets, Boundaries) {
    // Each pair straddles a boundary with the last value below it and the first at it, such as
    // 104857599 and 104857600 around 100 MiB.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "none"},
        {1, "under_100mb"},
        {104857599, "under_100mb"},
        {104857600, "100mb_to_1gb"},
        {1073741823, "100mb_to_1gb"},
        {1073741824, "1gb_to_5gb"},
        {5368709119, "1gb_to_5gb"},
        {5368709120, "5gb_to_20gb"},
        {21474836479, "5gb_to_20gb"},
        {21474836480, "over_20gb"},
        {UINT64_MAX, "over_20gb"},
    };
    for (auto [bytes, bucket] : sizes) EXPECT_EQ(size_bucket(bytes), bucket) << bytes;
    const std::pair<std::uint64_t, const char*> counts[] = {
        {0, "none"},      {1, "1_to_9"},         {9, "1_to_9"},          {10, "10_to_99"},
        {99, "10_to_99"}, {100, "100_to_999"},   {999, "100_to_999"},    {1000, "1000_plus"},
    };
    for (auto [count, bucket] : counts) EXPECT_EQ(count_bucket(count), bucket) << count;
}

const UsageEventConfig kConfig{"G-ABCDEF1234", "s3cr3t-AbC-xyz_123456z", "https://collect.invalid", "0.1.8"};

TEST(UsageRequest, ExactBodyAndTarget) {
    FakeEnvironment env;
    // The caller's "source" of "overridden" must come out as "desktop_app", and "app_version" must
    // be added from the config.
    auto req = build_usage_request(kConfig, env, "00112233445566778899aabbccddeeff", "clean_completed",
                                   Json{{"scope", "junk"},
                                        {"mode", "trash"},
                                        {"freed_bucket", "none"},
                                        {"items_bucket", "none"},
                                        {"had_failures", false},
                                        {"source", "overridden"}});
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->method, "POST");
    EXPECT_EQ(req->url, "https://collect.invalid/mp/collect?measurement_id=G-ABCDEF1234&api_secret=s3cr3t-AbC-xyz_123456z");
    // Members are expected in byte order of their names at every level, so "app_version" leads the
    // params and "source" ends them.
    EXPECT_EQ(req->body,
              R"({"client_id":"00112233445566778899aabbccddeeff","events":[{"name":"clean_completed","params":)"
              R"({"app_version":"0.1.8","freed_bucket":"none","had_failures":false,"items_bucket":"none",)"
              R"("mode":"trash","scope":"junk","source":"desktop_app"}}],"non_personalized_ads":true})");
    EXPECT_EQ(req->headers, std::vector<std::string>{"Content-Type: application/json"});
    EXPECT_EQ(req->timeout, std::chrono::seconds(5));
}

TEST(UsageRequest, EnvironmentOverridesAndEmptySettings) {
    // The empty measurement ID override counts as unset and the config's ID is kept, while the
    // non-empty secret override replaces the built-in secret.
    FakeEnvironment env{{"DUSTWICK_GA_MEASUREMENT_ID", ""}, {"DUSTWICK_GA_API_SECRET", "other"}};
    auto req = build_usage_request(kConfig, env, "id", "app_started", Json{{"os", "linux"}});
    ASSERT_TRUE(req.has_value());
    EXPECT_NE(req->url.find("measurement_id=G-ABCDEF1234&api_secret=other"), std::string::npos);

    // The environment is read on every call, so a value set afterwards changes the very next
    // request.
    env.set("DUSTWICK_GA_MEASUREMENT_ID", "G-OVERRIDE01");
    EXPECT_NE(build_usage_request(kConfig, env, "id", "app_started", Json::object())->url.find("G-OVERRIDE01"),
              std::string::npos);
    // The expected URL shows the invalid override is passed over in favour of the config's ID.
    env.set("DUSTWICK_GA_MEASUREMENT_ID", "bad\xff");  // not valid text: ignored
    EXPECT_NE(build_usage_request(kConfig, env, "id", "e", Json::object())->url.find("G-ABCDEF1234"), std::string::npos);

    // With no overrides at all, an empty secret or an empty measurement ID each makes the builder
    // return nothing.
    UsageEventConfig unset = kConfig;
    unset.api_secret.clear();
    FakeEnvironment none;
    EXPECT_FALSE(build_usage_request(unset, none, "id", "e", Json::object()).has_value());
    unset = kConfig;
    unset.measurement_id.clear();
    EXPECT_FALSE(build_usage_request(unset, none, "id", "e", Json::object()).has_value());
}

}  // namespace
}  // namespace dw
