#include "platform/linux/gio_process_launcher.hpp"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dw {
namespace {

std::string take_message(GError* error, const char* fallback) {
    std::string message = error ? error->message : fallback;
    if (error) g_error_free(error);
    return message;
}

// dustwick-web's access token, in case a restart left it in the environment: whoever holds it
// can run any command of the back end, so no program started from here may inherit it.
constexpr const char* kWebTokenVariable = "DUSTWICK_WEB_TOKEN";

bool is_executable_file(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program followed by its arguments; the strings stay owned by `owned`.
std::vector<gchar*> argument_vector(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    std::vector<std::string>& owned) {
    owned.reserve(arguments.size() + 1);
    owned.push_back(program.string());
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<gchar*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::optional<std::filesystem::path> GioProcessLauncher::find_program(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    const std::string text(name);
    // A name with a slash is a path, as for execvp; only a bare name is looked up on PATH.
    if (text.find('/') != std::string::npos) {
        if (!is_executable_file(text)) return std::nullopt;
        return std::filesystem::absolute(text);
    }
    gchar* found = g_find_program_in_path(text.c_str());
    if (!found) return std::nullopt;
    std::filesystem::path path(found);
    g_free(found);
    return path;
}

Expected<void, std::string> GioProcessLauncher::start(const std::filesystem::path& program,
                                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> owned;
    auto argv = argument_vector(program, arguments, owned);

    GError* error = nullptr;
    gchar** envp = g_environ_unsetenv(g_get_environ(), kWebTokenVariable);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so nothing waits here and no
    // zombie stays behind. Descriptors other than the standard three are not inherited.
    const gboolean ok = g_spawn_async(nullptr, argv.data(), envp,
                                      static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL), nullptr, nullptr,
                                      nullptr, &error);
    g_strfreev(envp);
    if (!ok) return fail(take_message(error, "the program could not be started"));
    return {};
}

Expected<ProgramEnd, std::string> GioProcessLauncher::run_to_end(const std::filesystem::path& program,
                                                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> owned;
    auto argv = argument_vector(program, arguments, owned);
    GError* error = nullptr;
    // One pipe for both streams keeps the lines in the order the program wrote them. Input is
    // /dev/null unless asked otherwise, and descriptors beyond the three are not inherited.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
    g_subprocess_launcher_unsetenv(launcher, kWebTokenVariable);
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) return fail(take_message(error, "the program could not be started"));
    GBytes* output = nullptr;
    const gboolean read = g_subprocess_communicate(process, nullptr, nullptr, &output, nullptr, &error);
    ProgramEnd end;
    if (output) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(output, &size));
        if (data) end.output.assign(data, size);
        g_bytes_unref(output);
    }
    if (!read) {
        // The output could not be read to its end; the program's ending still counts.
        g_clear_error(&error);
        g_subprocess_wait(process, nullptr, nullptr);
    }
    end.exited = g_subprocess_get_if_exited(process);
    end.status = end.exited ? g_subprocess_get_exit_status(process) : g_subprocess_get_term_sig(process);
    g_object_unref(process);
    return end;
}

Expected<void, std::string> GioProcessLauncher::open_folder(const std::filesystem::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_unsetenv(context, kWebTokenVariable);
    const gboolean ok = g_app_info_launch_default_for_uri(uri, context, &error);
    g_object_unref(context);
    g_free(uri);
    if (!ok) return fail(take_message(error, "no application can show the folder"));
    return {};
}

}  // namespace dw
