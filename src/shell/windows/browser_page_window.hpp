// The page without Edge: a tab of the user's default browser. Nothing tells the program when the
// tab closes, so the program stays in the tray until "Quit Dustwick"; "Open Dustwick" opens the
// page again.
#pragma once

#include "platform/link_opener.hpp"
#include "shell/windows/page_window.hpp"

namespace dw::winshell {

class BrowserPageWindow final : public PageWindow {
public:
    explicit BrowserPageWindow(LinkOpener& links) : links_(links) {}

    Expected<void, std::string> show(const std::string& url) override { return links_.open_url(url); }
    void close() override {}
    void* dialog_owner() const override { return nullptr; }

private:
    LinkOpener& links_;
};

}  // namespace dw::winshell
