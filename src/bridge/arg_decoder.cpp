/*
 * Builds the argument decoder's error messages and the decoders for booleans, strings and unsigned
 * integers. describe_found names a JSON value by its kind and, for scalars, by its text.
 * invalid_type and invalid_value add the wanted type to that name. FieldReader records which of a
 * record's fields were taken, so the first field never seen can be reported once every member has
 * been read.
 */
#include "bridge/arg_decoder.hpp"

#include <charconv>
#include <cstdio>

namespace dw {
namespace {

// Quotes a text the way the messages show strings: backslash escapes for quotes, backslashes
// and control characters, everything else as it is.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// Shortest text that reads back as the same double, always with a decimal point.
std::string float_text(double d) {
    char buf[400];
    // Fixed notation without a precision gives the shortest digits that read back, so 2.5 gives
    // "2.5" and 3.0 gives "3", which then gets ".0" added. A failed conversion falls back to
    // to_string's form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    std::string s = ec == std::errc{} ? std::string(buf, end) : std::to_string(d);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string describe_found(const Json& v) {
    switch (v.type()) {
        case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
        case Json::value_t::string: return "string " + quoted(v.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        // Null, discarded and binary values are all named "null".
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary: return "null";
    }
    return "null";
}

std::string invalid_type(const Json& found, std::string_view wanted) {
    return "invalid type: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string invalid_value(const Json& found, std::string_view wanted) {
    return "invalid value: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

Expected<bool, std::string> Decoder<bool>::decode(const Json& v) {
    if (!v.is_boolean()) return fail(invalid_type(v, wanted));
    return v.get<bool>();
}

Expected<std::string, std::string> Decoder<std::string>::decode(const Json& v) {
    if (!v.is_string()) return fail(invalid_type(v, wanted));
    return v.get<std::string>();
}

Expected<std::uint64_t, std::string> Decoder<std::uint64_t>::decode(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        // A negative integer has the right type but the wrong value: -1 gives "invalid value:
        // integer `-1`, expected u64".
        if (v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
        return fail(invalid_value(v, wanted));
    }
    return fail(invalid_type(v, wanted));
}

// Linear search by exact name. A repeated key marks the same field again and returns the same
// index, so duplicates pass unreported.
std::optional<std::size_t> FieldReader::take(std::string_view key) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == key) {
            seen_[i] = true;
            return i;
        }
    }
    return std::nullopt;
}

// Every listed field counts as required. Fields are checked in declaration order, so with a and b
// both absent the message names `a`.
std::optional<std::string> FieldReader::first_missing() const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!seen_[i]) return missing_field(names_[i]);
    return std::nullopt;
}

}  // namespace dw
