// Read access to the process environment, injectable so tests can point lookups elsewhere.
//
//   Environment                    a variable's value; "%NAME%" references expanded in a text
//   ProcessEnvironment             the real environment of this process
//   expand_environment_references  the expansion rule over any lookup
//   is_valid_utf8                  whether a text is well-formed UTF-8
#pragma once

#include <functional>

#include <optional>
#include <string>
#include <string_view>

namespace dw {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value when it is set (possibly empty).
    virtual std::optional<std::string> get(std::string_view name) const = 0;

    // The value when it is set, valid UTF-8 and not empty: the rule for every override we read.
    std::optional<std::string> non_empty(std::string_view name) const;

    // The text with every "%NAME%" of a set variable replaced by its value, as the system
    // expands the registry's expandable strings. Windows asks the system itself; elsewhere the
    // rule below runs over get().
    virtual std::string expand(std::string_view text) const;
};

// The real environment of this process.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
#ifdef _WIN32
    std::string expand(std::string_view text) const override;
#endif
};

// A "%NAME%" whose variable `lookup` finds becomes its value; one it does not find, "%%", and a
// "%" without a partner are kept as written. Values are not expanded again.
std::string expand_environment_references(
    std::string_view text, const std::function<std::optional<std::string>(std::string_view name)>& lookup);

bool is_valid_utf8(std::string_view text);

}  // namespace dw
