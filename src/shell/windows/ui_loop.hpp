// The front end's UI thread: the Win32 message loop that the tray icon, the folder dialog and
// the window live on, and a way for other threads to hand it work.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.hpp"

namespace dw::winshell {

class UiLoop {
public:
    // On the thread that will run the loop.
    static Expected<std::unique_ptr<UiLoop>, std::string> create();
    ~UiLoop();
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    // Runs `job` on the loop's thread, also while a menu or a dialog holds the thread in a loop
    // of its own; from any thread. A job posted once the loop has ended, or still queued when it
    // ends, is destroyed without running (so what it holds can answer its caller).
    void post(std::function<void()> job);

    // Dispatches messages until quit(); gives quit's code.
    int run();
    // On the loop's thread.
    void quit(int code);

private:
    UiLoop() = default;
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drop_pending_jobs();

    void end();

    HWND window_ = nullptr;
    std::mutex mutex_;  // no job is queued after the loop has ended
    bool ended_ = false;
};

}  // namespace dw::winshell
