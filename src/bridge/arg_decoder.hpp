// Decoding of command arguments from JSON into typed values, with the decoder messages the page
// relies on ("invalid type: {found}, expected {wanted}", "invalid value: ...", "missing field `x`").
//
//   describe_found(json)        how a JSON value is named in a message
//   Decoder<T>::decode(json)    one value of type T, or the decoder's message
//   FieldReader                 helper for decoding JSON objects into records
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "bridge/json.hpp"

namespace dw {

using DecodeResult = Expected<void, std::string>;

// "boolean `true`", "integer `-1`", "floating point `2.5`", "string \"abc\"", "null", "sequence", "map".
std::string describe_found(const Json& value);

std::string invalid_type(const Json& found, std::string_view wanted);
std::string invalid_value(const Json& found, std::string_view wanted);
std::string missing_field(std::string_view name);

template <typename T>
struct Decoder;  // specialised per argument type

template <>
struct Decoder<bool> {
    static constexpr std::string_view wanted = "a boolean";
    static Expected<bool, std::string> decode(const Json& v);
};

template <>
struct Decoder<std::string> {
    static constexpr std::string_view wanted = "a string";
    static Expected<std::string, std::string> decode(const Json& v);
};

template <>
struct Decoder<std::uint64_t> {
    static constexpr std::string_view wanted = "u64";
    static Expected<std::uint64_t, std::string> decode(const Json& v);
};

template <typename T>
struct Decoder<std::vector<T>> {
    static constexpr std::string_view wanted = "a sequence";
    static Expected<std::vector<T>, std::string> decode(const Json& v) {
        if (!v.is_array()) return fail(invalid_type(v, wanted));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& item : v) {
            auto one = Decoder<T>::decode(item);
            if (!one) return fail(std::move(one).error());
            out.push_back(std::move(one).value());
        }
        return out;
    }
};

// Reads the members of a JSON object into a record the way the page's records are decoded:
// members are visited in the object's own order (the first bad one is reported), unknown
// members are ignored, and required members that never appeared are reported afterwards in
// the record's declaration order.
class FieldReader {
public:
    // `names` lists the record's fields in declaration order.
    explicit FieldReader(std::vector<std::string_view> names) : names_(std::move(names)), seen_(names_.size(), false) {}

    // Index of `key` among the record's fields, marking it seen; nullopt for unknown keys.
    std::optional<std::size_t> take(std::string_view key);

    // The missing-field message for the first field never seen, if any.
    std::optional<std::string> first_missing() const;

private:
    std::vector<std::string_view> names_;
    std::vector<bool> seen_;
};

}  // namespace dw
