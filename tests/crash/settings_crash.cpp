// Crash-safe saves: a child process saves the settings in a loop, each save a new record, and is
// killed with SIGKILL at a random moment; the file must then hold the last record seen before
// (old) or one the killed child wrote (new), complete and byte for byte as the store writes it:
// never missing once written, never empty, never torn. Every temporary file the kills leave
// must then be one the start-up sweep recognises.
//
//   dustwick-settings-crash [--kills N]
//
// Prints one line with the figures and exits non-zero on any bad file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "settings/settings_store.hpp"
#include "testing/temp_tree.hpp"

namespace {
namespace stdfs = std::filesystem;

constexpr std::uint64_t kPerChild = 1'000'000;

// The nth record child `k` saves: the interval counts the saves, the other fields vary too, so a
// record mixed from two saves shows.
dw::Settings record(std::uint64_t k, std::uint64_t n) {
    dw::Settings s;
    s.interval_hours = k * kPerChild + n;
    s.threshold_bytes = (k * kPerChild + n) * 4096;
    s.schedule_enabled = n % 2 == 0;
    s.default_clean_mode = n % 3 == 0 ? "permanent" : "trash";
    return s;
}

[[noreturn]] void save_forever(const dw::KnownFolders& folders, std::uint64_t k) {
    for (std::uint64_t n = 0;; ++n) (void)dw::store_settings(folders, record(k, n));
}

int leftover_files(const stdfs::path& dir) {
    int count = 0;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(dir, ec))
        if (e.path().filename() != "settings.json") ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    long kills = 1000;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--kills" && i + 1 < argc) {
            kills = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::cerr << "usage: dustwick-settings-crash [--kills N]\n";
            return 2;
        }
    }

    dw::testing::TempTree t;
    dw::FakeKnownFolders folders;
    folders.set(dw::KnownFolder::RoamingAppData, t / "config");
    const stdfs::path file = *dw::settings_path(folders);

    std::mt19937_64 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 4000);
    std::optional<dw::Settings> last;  // what the file held after the previous kill
    long old_kept = 0, new_found = 0, bad = 0, missing = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long k = 1; k <= kills; ++k) {
        const pid_t child = ::fork();
        if (child < 0) {
            std::cerr << "fork failed\n";
            return 1;
        }
        if (child == 0) save_forever(folders, static_cast<std::uint64_t>(k));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string text = dw::testing::read_file(file);
        if (!stdfs::exists(file)) {
            if (last) ++bad;  // a file once written is never lost
            ++missing;
            continue;
        }
        auto parsed = dw::parse_settings_text(text);
        if (!parsed || dw::settings_file_text(*parsed) != text) {
            ++bad;
            std::cerr << "kill " << k << ": the file is not a whole record (" << text.size() << " bytes)\n";
            continue;
        }
        const std::uint64_t writer = parsed->interval_hours / kPerChild;
        const bool is_old = last && *parsed == *last;
        const bool is_new = writer == static_cast<std::uint64_t>(k) &&
                            *parsed == record(writer, parsed->interval_hours % kPerChild);
        if (is_old)
            ++old_kept;
        else if (is_new)
            ++new_found;
        else {
            ++bad;
            std::cerr << "kill " << k << ": the file holds a record that is neither the old nor a new one\n";
        }
        last = *parsed;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const int leftovers = leftover_files(file.parent_path());
    // What start-up sweeps: every file a killed save left must be recognised as its leftover.
    (void)dw::remove_stale_temporaries(file.parent_path(), std::chrono::seconds(0));
    const int after_sweep = leftover_files(file.parent_path());
    std::cout << "crash-safe saves: " << kills << " kills in " << seconds << " s; the file held the old record "
              << old_kept << " times, a new one " << new_found << " times, nothing yet " << missing
              << " times; bad files " << bad << "; other files left in the folder " << leftovers
              << ", after the sweep " << after_sweep << "\n";
    return bad == 0 && after_sweep == 0 ? 0 : 1;
}
