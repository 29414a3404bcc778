// Read access to the process environment, injectable so tests can point lookups elsewhere.
#pragma once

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
};

// The real environment of this process.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
};

bool is_valid_utf8(std::string_view text);

}  // namespace dw
