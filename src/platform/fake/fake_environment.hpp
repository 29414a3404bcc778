// An environment held in memory, for tests.
#pragma once

#include <map>
#include <string>

#include "platform/environment.hpp"

namespace dw {

class FakeEnvironment final : public Environment {
public:
    FakeEnvironment() = default;
    // Starts with the given name-value pairs; for a repeated name std::map keeps the first value.
    FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
    void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
    void unset(const std::string& name) { vars_.erase(name); }
    // Names are matched exactly and case-sensitively; a variable set to an empty string is found,
    // unlike one removed by unset.
    std::optional<std::string> get(std::string_view name) const override {
        auto it = vars_.find(std::string(name));
        if (it == vars_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> vars_;
};

}  // namespace dw
