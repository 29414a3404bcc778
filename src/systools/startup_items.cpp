/*
 * Sorts startup items by lower-cased name and turns a listing into the JSON object the page
 * receives.
 */
#include "systools/startup_items.hpp"

#include <algorithm>

#include "fs/lowercase.hpp"

namespace dw {

// Each name is lower-cased once into a key paired with its item. stable_sort keeps collection
// order among equal keys, so "App" and "app" stay in the order they were collected.
void sort_startup_items(std::vector<StartupItem>& items) {
    std::vector<std::pair<std::string, StartupItem>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(dw::fs::lowercase_name(item.name), std::move(item));
    // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp).
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

// kept_aside is not sent. "supported" is always true and "note" always empty here.
Json startup_listing_to_json(const std::vector<StartupItem>& items) {
    Json list = Json::array();
    for (const auto& item : items) {
        Json j = Json::object();
        j["id"] = item.id;
        j["name"] = item.name;
        j["path"] = item.path;
        j["source"] = item.source;
        j["command"] = item.command;
        j["enabled"] = item.enabled;
        j["protected"] = item.is_protected;
        list.push_back(std::move(j));
    }
    Json j = Json::object();
    j["items"] = std::move(list);
    j["supported"] = true;
    j["note"] = "";
    return j;
}

}  // namespace dw
