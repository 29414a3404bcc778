#include "systools/property_list.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "fs/utf8.hpp"

namespace dw {
namespace {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// A string node's text as valid UTF-8; nothing for other nodes.
std::optional<std::string> string_of(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    // The string is read with its length: the copying reader aborts the process on a string
    // with a NUL inside, which a binary list can hold. Text after a NUL is dropped, as the
    // programs that read such lists see it.
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value) return std::nullopt;
    std::string_view raw(value, static_cast<std::size_t>(length));
    raw = raw.substr(0, raw.find('\0'));
    return dw::fs::utf8::sanitize(raw);
}

}  // namespace

std::optional<PropertyListStartup> read_startup_property_list(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    PropertyListStartup out;
    out.label = string_of(plist_dict_get_item(root.get(), "Label"));
    plist_t arguments = plist_dict_get_item(root.get(), "ProgramArguments");
    if (arguments && plist_get_node_type(arguments) == PLIST_ARRAY) {
        const std::uint32_t n = plist_array_get_size(arguments);
        bool first = true;
        for (std::uint32_t i = 0; i < n; ++i) {
            auto part = string_of(plist_array_get_item(arguments, i));
            if (!part) continue;
            if (!first) out.command += ' ';
            out.command += *part;
            first = false;
        }
    } else if (auto program = string_of(plist_dict_get_item(root.get(), "Program"))) {
        out.command = *program;
    }
    return out;
}

}  // namespace dw
