// Running the duplicate finder in tests, with its progress reports kept.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "duplicates/find_duplicates.hpp"

namespace dw::testing {

// Holds the result and every progress report delivered during one search, in delivery order.
struct Search {
    dw::Expected<dw::engine::DuplicateReport, dw::TaskError> result;
    std::vector<dw::engine::DuplicateProgress> events;
};

inline Search search(const std::filesystem::path& root, std::atomic<bool>& stop,
              const std::function<void(const dw::engine::DuplicateProgress&)>& also = {}) {
    // Whatever find_duplicates returns replaces the initial error.
    Search s{dw::fail(dw::TaskError::cancelled()), {}};
    // Each report is recorded before also sees it, so a report that makes also raise stop is still
    // kept.
    s.result = dw::engine::find_duplicates(root, stop, [&](const dw::engine::DuplicateProgress& p) {
        s.events.push_back(p);
        if (also) also(p);
    });
    return s;
}

inline dw::engine::DuplicateReport search_ok(const std::filesystem::path& root) {
    std::atomic<bool> stop{false};
    auto s = search(root, stop);
    EXPECT_TRUE(s.result.has_value());
    // On failure EXPECT_TRUE has already failed the test; an empty report lets the caller's later
    // checks run without a crash.
    return s.result.has_value() ? s.result.value() : dw::engine::DuplicateReport{};
}

// Paths become root-relative with forward slashes, so expectations read the same on every system.
inline std::vector<std::vector<std::string>> names_of(const dw::engine::DuplicateReport& report, const std::filesystem::path& root) {
    std::vector<std::vector<std::string>> groups;
    for (const auto& g : report.groups) {
        auto& names = groups.emplace_back();
        for (const auto& p : g.paths) names.push_back(p.lexically_relative(root).generic_string());
    }
    return groups;
}

}  // namespace dw::testing
