// The machine a test back end runs on: fake platform services rooted in a scratch folder, and a
// UI thread of its own.
//
//   FakeSystem::services         the fakes, handed to a back end as a shell hands in the real ones
//   FakeSystem::on_ui_thread     runs a step on the UI thread and waits for it
//   FakeSystem::settings_file    where the settings file lives in the scratch data folder
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "bridge/task_pool.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/fake/fake_link_opener.hpp"
#include "platform/fake/fake_update_installer.hpp"
#include "platform/services.hpp"
#include "testing/temp_tree.hpp"

namespace dw::testing {

struct FakeSystem {
    TempTree dir;
    FakeEnvironment env;
    FakeKnownFolders folders;
    FakeAutostart autostart;
    FakeLinkOpener links;
    FakeUpdateInstaller installer;
    JobQueueThread ui_thread;
    JobQueueDispatcher ui{ui_thread};

    // `settings_text`, when given, is the settings file found at start-up; `before_start` is
    // given the data folder to leave more there.
    explicit FakeSystem(std::string settings_text = {},
                        const std::function<void(const std::filesystem::path&)>& before_start = {}) {
        if (!settings_text.empty()) write_file(dir / "config" / "Dustwick" / "settings.json", settings_text);
        if (before_start) before_start(dir / "config" / "Dustwick");
        folders.set(KnownFolder::RoamingAppData, dir / "config");
        folders.set(KnownFolder::Profile, dir.root());
        folders.set_temp(dir / "tmp");
    }

    Services services() {
        Services services;
        services.environment = &env;
        services.folders = &folders;
        services.autostart = &autostart;
        services.links = &links;
        services.installer = &installer;
        return services;
    }

    void on_ui_thread(const std::function<void()>& step) {
        std::promise<void> done;
        ui.post([&] {
            step();
            done.set_value();
        });
        done.get_future().wait();
    }

    std::filesystem::path settings_file() const { return dir / "config" / "Dustwick" / "settings.json"; }
};

}  // namespace dw::testing
