// The desktop program from start to exit.
//
//   DesktopHooks     what a test build adds to the program; the shipped program adds nothing
//   DesktopExit      how the program ended: an exit code, or a restart
//   run_desktop      start-up, the event loop, and an orderly stop
//   finish_desktop   starts the program anew when asked to, and gives the exit code
#pragma once

#include <filesystem>
#include <functional>

#include "bridge/json.hpp"
#include "schedule/scheduled_scans.hpp"
#include "update/update_config.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace dw {

class Application;

struct DesktopHooks {
    std::function<void(Application&)> add_commands;     // after the fixed command table
    std::function<void(WebKitWebView*)> view_created;   // before the page loads
    std::function<void(const Json&)> page_message;      // each message the page posts
    std::function<void(UpdateConfig&)> update_config;   // changes what the updater uses
    std::function<void(ScheduleOptions&)> schedule;       // changes the scheduled scans' timing
    std::function<void(const char*)> start_step;          // each step of start-up as it ends (timed)
};

struct DesktopExit {
    int code = 0;
    bool restart = false;
    std::filesystem::path executable;  // the program's file as it was at start
};

// The entry of the program: returns only when the program ends. Failures are reported on
// standard error and end with code 1.
DesktopExit run_desktop(int& argc, char**& argv, const DesktopHooks& hooks = {});

// When a restart was asked for, starts a new process of the program (from the file it was
// started from, with the same arguments and environment) and returns 0, or 1 when that fails;
// otherwise returns the exit code.
int finish_desktop(const DesktopExit& exit, char** argv);

}  // namespace dw
