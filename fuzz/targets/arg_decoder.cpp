// The argument decoder: any JSON text, decoded as every argument shape the commands declare.
// Decoding never throws, a decoded value reads back the same, and every message is UTF-8 text
// (the page shows it).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_bridge.hpp"
#include "fuzz_check.hpp"
#include "settings/settings.hpp"

namespace {
using dw::fuzz::check;

// Every failure must carry a non-empty message that UTF-8 sanitizing leaves unchanged.
void check_message(const std::string& message) {
    check(!message.empty(), "an argument error has a text");
    check(dw::fuzz::is_utf8(message), "an argument error is UTF-8 text");
}

template <typename Param>
void decode(const Param& param, const dw::Json& args) {
    std::optional<typename Param::value_type> out;
    std::string error;
    // decode_param either fails with an error text or succeeds, and success with an empty out is a
    // broken promise.
    if (!dw::detail::decode_param(param, out, args, "fuzz_command", error)) check_message(error);
    else check(out.has_value(), "a decoded argument has a value");
}

void decode_value(const dw::Json& v) {
    // Each decoder either succeeds with a value that reads back equal to the input, or fails with
    // a message that passes check_message.
    if (auto b = dw::Decoder<bool>::decode(v)) check(v.is_boolean() && *b == v.get<bool>(), "booleans read back");
    else check_message(b.error());
    if (auto s = dw::Decoder<std::string>::decode(v)) check(v.is_string() && *s == v.get<std::string>(), "texts read back");
    else check_message(s.error());
    // Reading back rebuilds a Json from the decoded number and compares it with the input.
    if (auto n = dw::Decoder<std::uint64_t>::decode(v))
        check(v.is_number_integer() && dw::Json(*n) == v, "unsigned integers read back");
    else check_message(n.error());
    if (auto list = dw::Decoder<std::vector<std::string>>::decode(v)) check(dw::Json(*list) == v, "lists read back");
    else check_message(list.error());
    if (auto s = dw::Decoder<dw::Settings>::decode(v)) {
        // Settings are checked by a round trip: encoded with settings_to_json and decoded again,
        // they must equal the first decode.
        auto again = dw::Decoder<dw::Settings>::decode(dw::settings_to_json(*s));
        check(again && *again == *s, "settings read back");
    } else {
        check_message(s.error());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = dw::fuzz::as_text(data, size);
    // With exceptions off, malformed text yields a discarded value instead of a throw, and such
    // inputs stop here.
    dw::Json args = dw::Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) return 0;
    decode_value(args);
    // Arrays and objects also have each element or member value decoded, reaching shapes one level
    // down.
    if (args.is_structured())
        for (const auto& item : args) decode_value(item);
    decode(dw::Arg<std::string>{"root"}, args);
    decode(dw::OptionalArg<std::uint64_t>{"minBytes"}, args);
    decode(dw::Arg<std::vector<std::string>>{"paths"}, args);
    decode(dw::Arg<bool>{"enabled"}, args);
    decode(dw::Arg<dw::Settings>{"newSettings"}, args);
    return 0;
}
