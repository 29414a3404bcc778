// A registry held in memory, for tests: keys and value names compare without regard to ASCII
// case as Windows' do, values keep their raw type and bytes, enumeration follows insertion order,
// buffers that are too small give MoreData, and keys can refuse rights (AccessDenied at open, as
// the system checks them) or refuse writes after a successful open.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.hpp"

namespace dw {

// Keeps two trees of shared Nodes, one per hive (CurrentUser uses user_, every other hive uses
// machine_); make_path builds them and find_path walks them, splitting paths on backslashes and
// matching each component with ASCII case folding. The setup and lookup methods for tests,
// open_key and create_key all take one shared mutex. The Key objects they return hold their node
// and that same mutex through shared_ptr, so a Key still works after the registry is destroyed.
// Rights are checked in two places: grant rejects rights the node denies, and each Key method
// checks the rights the key was opened with.
class FakeRegistry final : public Registry {
public:
    // --- setting up ---------------------------------------------------------------------------
    void set_value(RegistryHive hive, std::u16string_view path, std::u16string_view name, std::uint32_t type,
                   std::vector<std::uint8_t> data) {
        std::lock_guard lock(*mutex_);
        // make_path creates any missing keys along the path, so a value can be set without calling
        // create first. A value whose name matches in any case is replaced in place, keeping its
        // enumeration position and the spelling it was first stored under.
        put_value(*make_path(hive, path), name, RegistryValue{type, std::move(data)});
    }
    // Stored as Windows writes them: UTF-16LE with the terminating NUL.
    void set_sz(RegistryHive hive, std::u16string_view path, std::u16string_view name, std::u16string_view text,
                RegistryType type = RegistryType::Sz) {
        std::u16string units(text);
        units.push_back(u'\0');
        set_value(hive, path, name, static_cast<std::uint32_t>(type), bytes_of(units));
    }
    void set_multi_sz(RegistryHive hive, std::u16string_view path, std::u16string_view name,
                      const std::vector<std::u16string>& parts) {
        std::u16string units;
        for (const auto& p : parts) {
            units += p;
            units.push_back(u'\0');
        }
        // Each part ends with its own NUL and one more NUL closes the list: {"a","bc"} becomes
        // a\0bc\0\0, which is 6 units or 12 bytes; an empty list yields a single NUL of 2 bytes.
        units.push_back(u'\0');
        set_value(hive, path, name, static_cast<std::uint32_t>(RegistryType::MultiSz), bytes_of(units));
    }
    void set_dword(RegistryHive hive, std::u16string_view path, std::u16string_view name, std::uint32_t v) {
        // Little-endian byte order: 0x01020304 is stored as 04 03 02 01.
        set_value(hive, path, name, static_cast<std::uint32_t>(RegistryType::Dword),
                  {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                   static_cast<std::uint8_t>(v >> 24)});
    }
    void create(RegistryHive hive, std::u16string_view path) {
        std::lock_guard lock(*mutex_);
        // Existing keys along the path are left as they are; only the missing ones are added.
        make_path(hive, path);
    }
    // Opening the key with any of `rights` fails with AccessDenied.
    void deny(RegistryHive hive, std::u16string_view path, RegistryAccess rights) {
        std::lock_guard lock(*mutex_);
        // Replaces any earlier denied set rather than adding to it. It applies to this node only:
        // subkeys opened by their own path are not affected.
        make_path(hive, path)->denied = static_cast<unsigned>(rights);
    }
    // Writing or deleting values of the key fails with AccessDenied, even through a key opened
    // with the rights to do so.
    void break_writes(RegistryHive hive, std::u16string_view path) {
        std::lock_guard lock(*mutex_);
        // Never cleared. The setup methods above still write, because put_value does not look at
        // this flag.
        make_path(hive, path)->writes_fail = true;
    }

    // --- looking --------------------------------------------------------------------------------
    std::optional<RegistryValue> value(RegistryHive hive, std::u16string_view path, std::u16string_view name) const {
        std::lock_guard lock(*mutex_);
        // Lookups for tests ignore denied and writes_fail. A missing key and a missing value both
        // give nullopt.
        auto node = find_path(hive, path);
        if (!node) return std::nullopt;
        auto it = find_value(*node, name);
        if (it == node->values.end()) return std::nullopt;
        return it->value;
    }
    bool has_key(RegistryHive hive, std::u16string_view path) const {
        std::lock_guard lock(*mutex_);
        return find_path(hive, path) != nullptr;
    }
    std::vector<std::u16string> value_names(RegistryHive hive, std::u16string_view path) const {
        std::lock_guard lock(*mutex_);
        std::vector<std::u16string> names;
        // A missing key and a key without values both give an empty list.
        if (auto node = find_path(hive, path))
            for (const auto& v : node->values) names.push_back(v.name);
        return names;
    }

    // --- Registry ---------------------------------------------------------------------------------
    Expected<std::unique_ptr<RegistryKey>, RegistryError> open_key(RegistryHive hive, std::u16string_view path,
                                                                   RegistryAccess access,
                                                                   RegistryView view = RegistryView::Native) override {
        std::lock_guard lock(*mutex_);
        // The Force32 redirection is applied before lookup. A missing key reports NotFound before
        // rights are checked, even when the path is denied.
        auto node = find_path(hive, viewed(hive, path, view));
        if (!node) return fail(RegistryError::not_found());
        return grant(node, access);
    }

    Expected<std::unique_ptr<RegistryKey>, RegistryError> create_key(
        RegistryHive hive, std::u16string_view path, RegistryAccess access,
        RegistryView view = RegistryView::Native) override {
        std::lock_guard lock(*mutex_);
        // make_path runs before grant, so the keys exist afterwards even when grant returns
        // AccessDenied.
        return grant(make_path(hive, viewed(hive, path, view)), access);
    }

    // Low byte first: u'A' (0x0041) becomes 41 00.
    static std::vector<std::uint8_t> bytes_of(std::u16string_view units) {
        std::vector<std::uint8_t> out;
        for (char16_t u : units) {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        return out;
    }

private:
    // Vectors rather than maps, so subkeys and values enumerate in insertion order. denied is
    // tested against the requested access with a bitwise AND.
    struct Node {
        std::u16string name;
        std::vector<std::shared_ptr<Node>> children;
        std::vector<RegistryEntry> values;
        unsigned denied = 0;
        bool writes_fail = false;
    };
    using NodePtr = std::shared_ptr<Node>;

    // Only A–Z are folded; any other character, accented letters included, must match exactly.
    static char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
    static bool same_name(std::u16string_view a, std::u16string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](char16_t x, char16_t y) { return fold(x) == fold(y); });
    }
    // Empty components are dropped, so "\A\\B\" gives {"A","B"}. An empty path gives no parts and
    // resolves to the hive's root node.
    static std::vector<std::u16string> split(std::u16string_view path) {
        std::vector<std::u16string> parts;
        std::size_t start = 0;
        while (start <= path.size()) {
            auto end = path.find(u'\\', start);
            if (end == std::u16string_view::npos) end = path.size();
            if (end > start) parts.emplace_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }
    // A 64-bit process sees the 32-bit view of the machine's software under WOW6432Node.
    static std::u16string viewed(RegistryHive hive, std::u16string_view path, RegistryView view) {
        std::u16string p(path);
        if (view != RegistryView::Force32 || hive != RegistryHive::LocalMachine) return p;
        auto parts = split(path);
        if (parts.empty() || !same_name(parts[0], u"SOFTWARE")) return p;
        // A path already under WOW6432Node is returned unchanged, so it is never redirected twice.
        if (parts.size() > 1 && same_name(parts[1], u"WOW6432Node")) return p;
        // Keeps the caller's spelling of the first component: "Software\Acme" becomes
        // "Software\WOW6432Node\Acme".
        std::u16string out = parts[0] + u"\\WOW6432Node";
        for (std::size_t i = 1; i < parts.size(); ++i) out += u"\\" + parts[i];
        return out;
    }

    NodePtr root(RegistryHive hive) const { return hive == RegistryHive::CurrentUser ? user_ : machine_; }

    NodePtr find_path(RegistryHive hive, std::u16string_view path) const {
        NodePtr node = root(hive);
        for (const auto& part : split(path)) {
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [&](const NodePtr& c) { return same_name(c->name, part); });
            if (it == node->children.end()) return nullptr;
            node = *it;
        }
        return node;
    }
    NodePtr make_path(RegistryHive hive, std::u16string_view path) {
        NodePtr node = root(hive);
        for (const auto& part : split(path)) {
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [&](const NodePtr& c) { return same_name(c->name, part); });
            if (it == node->children.end()) {
                // A new node takes the caller's spelling; later lookups in another case reuse it.
                node->children.push_back(std::make_shared<Node>(Node{part, {}, {}, 0, false}));
                node = node->children.back();
            } else {
                node = *it;
            }
        }
        return node;
    }
    static std::vector<RegistryEntry>::iterator find_value(Node& node, std::u16string_view name) {
        return std::find_if(node.values.begin(), node.values.end(),
                            [&](const RegistryEntry& e) { return same_name(e.name, name); });
    }
    static void put_value(Node& node, std::u16string_view name, RegistryValue value) {
        auto it = find_value(node, name);
        if (it != node.values.end())
            it->value = std::move(value);
        else
            node.values.push_back(RegistryEntry{std::u16string(name), std::move(value)});
    }

    Expected<std::unique_ptr<RegistryKey>, RegistryError> grant(const NodePtr& node, RegistryAccess access) {
        // Fails when the request shares any bit with the denied set, even if it also asks for
        // rights that are allowed.
        if (node->denied & static_cast<unsigned>(access)) return fail(RegistryError::access_denied());
        // The Key shares the node, so its changes are seen by the registry's lookups and by other
        // Keys on the same path.
        return std::unique_ptr<RegistryKey>(std::make_unique<Key>(node, access, mutex_));
    }

    class Key final : public RegistryKey {
    public:
        Key(NodePtr node, RegistryAccess access, std::shared_ptr<std::mutex> mutex)
            : node_(std::move(node)), access_(access), mutex_(std::move(mutex)) {}

        Expected<std::u16string, RegistryError> enum_subkey(std::uint32_t index,
                                                            std::size_t name_capacity) const override {
            std::lock_guard lock(*mutex_);
            // Checks the rights given at open, not the node's current denied set, so a deny made
            // after opening does not affect keys already open.
            if (!has_access(access_, RegistryAccess::Read)) return fail(RegistryError::access_denied());
            if (index >= node_->children.size()) return fail(RegistryError::no_more_items());
            const auto& name = node_->children[index]->name;
            // The capacity must include a terminating NUL: a 5-unit name needs capacity 6.
            // more_data(0) carries no size for subkey names.
            if (name.size() + 1 > name_capacity) return fail(RegistryError::more_data(0));
            return name;
        }

        Expected<RegistryEntry, RegistryError> enum_value(std::uint32_t index, std::size_t name_capacity,
                                                          std::size_t data_capacity) const override {
            std::lock_guard lock(*mutex_);
            if (!has_access(access_, RegistryAccess::Read)) return fail(RegistryError::access_denied());
            if (index >= node_->values.size()) return fail(RegistryError::no_more_items());
            const auto& entry = node_->values[index];
            // Names need size+1 units and data is measured in bytes. The data size is reported
            // even when only the name was too short: 12 bytes of data with a short name gives
            // more_data(12).
            if (entry.name.size() + 1 > name_capacity || entry.value.data.size() > data_capacity)
                return fail(RegistryError::more_data(entry.value.data.size()));
            return entry;
        }

        Expected<RegistryValue, RegistryError> query_value(std::u16string_view name) const override {
            std::lock_guard lock(*mutex_);
            if (!has_access(access_, RegistryAccess::Read)) return fail(RegistryError::access_denied());
            auto it = find_value(*node_, name);
            if (it == node_->values.end()) return fail(RegistryError::not_found());
            return it->value;
        }

        Expected<void, RegistryError> set_string(std::u16string_view name, std::u16string_view text) override {
            std::lock_guard lock(*mutex_);
            // writes_fail is read at each call, so break_writes after opening still makes this
            // fail.
            if (!has_access(access_, RegistryAccess::SetValue) || node_->writes_fail)
                return fail(RegistryError::access_denied());
            std::u16string units(text);
            units.push_back(u'\0');
            // Always stores type Sz, replacing a value of any earlier type.
            put_value(*node_, name, RegistryValue{static_cast<std::uint32_t>(RegistryType::Sz), bytes_of(units)});
            return {};
        }

        Expected<void, RegistryError> set_binary(std::u16string_view name,
                                                 const std::vector<std::uint8_t>& bytes) override {
            std::lock_guard lock(*mutex_);
            if (!has_access(access_, RegistryAccess::SetValue) || node_->writes_fail)
                return fail(RegistryError::access_denied());
            put_value(*node_, name, RegistryValue{static_cast<std::uint32_t>(RegistryType::Binary), bytes});
            return {};
        }

        Expected<void, RegistryError> delete_value(std::u16string_view name) override {
            std::lock_guard lock(*mutex_);
            if (!has_access(access_, RegistryAccess::SetValue) || node_->writes_fail)
                return fail(RegistryError::access_denied());
            auto it = find_value(*node_, name);
            if (it == node_->values.end()) return fail(RegistryError::not_found());
            // Later values shift down by one, so enum_value indexes taken before the delete now
            // point one entry later.
            node_->values.erase(it);
            return {};
        }

    private:
        NodePtr node_;
        RegistryAccess access_;
        std::shared_ptr<std::mutex> mutex_;
    };

    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    NodePtr user_ = std::make_shared<Node>();
    NodePtr machine_ = std::make_shared<Node>();
};

}  // namespace dw
