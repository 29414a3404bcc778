// What every subcommand writes: the reply (as JSON or for a person) on stdout, one line per error
// on stderr, and the exit status that goes with it.
//
//   print_reply       --json: the reply exactly, on one line; else the view of it
//   report_error      "dustwick-cli: TEXT", status 1
//   report_failure    a command's error text: status 130 after a Ctrl+C, else 1
//   report_usage      "dustwick-cli: TEXT", status 2
//   absolute_text     a folder given on the command line as the commands take it
#pragma once

#include <functional>
#include <string>

#include "bridge/json.hpp"
#include "shell/cli/cli_commands.hpp"

namespace dw::cli {

void print_reply(const Output& out, const Json& reply, const std::function<std::string(const Json&)>& view);
int report_error(const std::string& text);
int report_failure(const std::string& text);
int report_usage(const std::string& text);
std::string absolute_text(const std::string& folder);

}  // namespace dw::cli
