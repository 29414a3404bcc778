// Reading a property list (".plist", XML or binary) as a startup item. A pure function over the
// file's bytes: anything that is not a property list whose top level is a dictionary yields nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw {

struct PropertyListStartup {
    std::optional<std::string> label;  // "Label", when it is a string
    // "ProgramArguments"' string elements joined with single spaces when that key holds an array;
    // else the "Program" string; else empty.
    std::string command;
};

std::optional<PropertyListStartup> read_startup_property_list(std::string_view bytes);

}  // namespace dw
