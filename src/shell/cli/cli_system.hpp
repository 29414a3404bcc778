// What dustwick-cli takes from the system it runs on, one file per system (linux/, windows/).
//
//   CliPlatform          the platform services, without a notifier (the terminal is the report)
//   make_cli_platform    builds them for the running program
//   catch_interrupt      Ctrl+C (and SIGTERM, a closing console) sets `flag` instead of ending
//   stderr_is_terminal   whether progress may be drawn
//   ask_on_terminal      one answer typed on the terminal, even when standard input is a report
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/services.hpp"

namespace dw::cli {

class CliPlatform {
  public:
    virtual ~CliPlatform() = default;
    virtual Services services() = 0;
};

std::unique_ptr<CliPlatform> make_cli_platform();

void catch_interrupt(std::atomic<bool>& flag);

bool stderr_is_terminal();

// Writes `question` to the terminal and reads one line from it; nothing when there is no
// terminal or the reading was interrupted.
std::optional<std::string> ask_on_terminal(const std::string& question);

}  // namespace dw::cli
