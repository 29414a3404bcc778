// dustwick-web ends on SIGTERM whenever it comes: also while the server thread is still starting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/temp_tree.hpp"

namespace {

// Waits up to `limit` for the child to end; kills it when it does not.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

TEST(DustwickWebBinary, EndsOnASignalThatCameDuringStartUp) {
    dw::testing::TempTree home;
    std::string home_var = "HOME=" + home.root().string();
    char* envp[] = {home_var.data(), nullptr};
    char* argv[] = {const_cast<char*>(DUSTWICK_WEB_BINARY), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child starts with SIGTERM blocked, as the program blocks it itself, so a signal sent at
    // once waits for the program's first look and finds the server thread only just started:
    // the moment a stop used to be lost, leaving the program serving for ever.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    int hung = 0;
    for (int run = 0; run < 30; ++run) {
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, DUSTWICK_WEB_BINARY, &actions, &attributes, argv, envp), 0);
        kill(pid, SIGTERM);
        if (!ended_within(pid, std::chrono::seconds(5))) ++hung;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(hung, 0);
}

}  // namespace
