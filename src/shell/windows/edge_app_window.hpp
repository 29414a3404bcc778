// The page in a window of its own: Edge in app mode (no tabs, no address bar) on a profile of
// the program's own, so it shares nothing with the user's browsing. The window is Edge's
// process: closing the window ends it, and showing the window again starts Edge anew.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "shell/windows/page_window.hpp"

namespace dw::winshell {

class EdgeAppWindow final : public PageWindow {
public:
    using Post = std::function<void(std::function<void()>)>;

    // `post` runs a job on the UI thread; `closed` is called there when Edge ends by itself (the
    // user closed the window), never for close().
    EdgeAppWindow(std::wstring edge, std::wstring profile, Post post, std::function<void()> closed);
    ~EdgeAppWindow() override;

    Expected<void, std::string> show(const std::string& url) override;
    void close() override;
    void* dialog_owner() const override;

private:
    struct Watch;
    bool running() const;
    void forget_process();

    std::wstring edge_;
    std::wstring profile_;
    Post post_;
    std::function<void()> closed_;
    HANDLE process_ = nullptr;
    DWORD process_id_ = 0;
    HANDLE wait_ = nullptr;
    Watch* watch_ = nullptr;
};

}  // namespace dw::winshell
