// dustwick-desktop-probe: the desktop program with a probe for its tests, never shipped.
//
// Beside the program's own commands it has two test commands:
//   probe_emit_from_worker   emits "probe-worker-event" {"onUiThread": bool} from a pool thread
//   probe_notify             shows a desktop notification {title, body} through the notifier
// Its scheduled scans wait a fraction of a second instead of 30 s and 15 minutes, and its
// updater takes its address and release key from DUSTWICK_PROBE_UPDATE_ENDPOINT and
// DUSTWICK_PROBE_UPDATE_KEY when they are set.
// It reports its process id when it starts, each step of its start-up as it ends (with the
// monotonic clock's time, as "step" records), and how the program ended when it ends.
// A script added to the page reports, as one JSON line each on standard output, what reaches
// the page's channel functions (reply, event, drop), the document starting (with its origin
// and whether it is a secure context) and the first rendered frame; the program reports each
// message the page posts. Each line read from standard input is run as script in the page.
#include <glib-unix.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "platform/notifier.hpp"
#include "platform/services.hpp"
#include "schedule/schedule_rules.hpp"
#include "shell/gtk/desktop_program.hpp"

namespace {

constexpr const char* kProbeScript = R"js(
(() => {
  const report = (m) => window.webkit.messageHandlers.dustwickProbe.postMessage(m);
  report({ kind: 'document', at: performance.now(), secure: window.isSecureContext, origin: location.origin });
  let channel;
  Object.defineProperty(window, '__dustwick', {
    configurable: true,
    get() { return channel; },
    set(value) {
      for (const kind of ['reply', 'event', 'drop']) {
        const original = value[kind];
        value[kind] = function (...args) {
          report({ kind, args });
          return original.apply(this, args);
        };
      }
      channel = value;
    },
  });
  const waitForPage = () => {
    const root = document.getElementById('root');
    if (root && root.childElementCount > 0) {
      requestAnimationFrame(() => requestAnimationFrame(() =>
        report({ kind: 'rendered', at: performance.now(), text: document.body.innerText.slice(0, 200) })));
    } else {
      requestAnimationFrame(waitForPage);
    }
  };
  waitForPage();
})();
)js";

void print_line(const dw::Json& line) {
    std::string text = line.dump(-1, ' ', false, dw::Json::error_handler_t::replace);
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
    if (!json) return;
    print_line(dw::Json::parse(json, nullptr, false));
    g_free(json);
}

struct ScriptInput {
    WebKitWebView* view;
    std::string pending;
};

gboolean on_input(gint fd, GIOCondition, gpointer data) {
    auto* input = static_cast<ScriptInput*>(data);
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return G_SOURCE_REMOVE;
    input->pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = input->pending.find('\n')) != std::string::npos;) {
        std::string script = input->pending.substr(0, end);
        input->pending.erase(0, end + 1);
        if (!script.empty())
            webkit_web_view_evaluate_javascript(input->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
    }
    return G_SOURCE_CONTINUE;
}

void add_test_commands(dw::Application& app, std::thread::id ui_thread) {
    app.bridge().register_command(
        "probe_emit_from_worker", dw::RunsOn::Worker, std::tuple<>{},
        [ui_thread](dw::CommandContext& ctx) -> dw::CommandReply {
            ctx.emit_event("probe-worker-event", dw::Json{{"onUiThread", std::this_thread::get_id() == ui_thread}});
            return dw::Json();
        });
    app.bridge().register_command(
        "probe_notify", dw::RunsOn::Worker,
        std::tuple{dw::Arg<std::string>{"title"}, dw::Arg<std::string>{"body"}},
        [](dw::CommandContext& ctx, std::string title, std::string body) -> dw::CommandReply {
            if (!ctx.services.notifier) return dw::fail(std::string("no notifier"));
            auto shown = ctx.services.notifier->notify(title, body);
            if (!shown) return dw::fail(shown.error());
            return dw::Json();
        });
}

}  // namespace

// Seconds on the monotonic clock, the one the harness times the program with.
double monotonic_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char** argv) {
    print_line(dw::Json{{"kind", "started"}, {"pid", static_cast<long>(::getpid())}, {"t", monotonic_now()}});
    const std::thread::id ui_thread = std::this_thread::get_id();
    ScriptInput input{nullptr, {}};

    dw::DesktopHooks hooks;
    hooks.add_commands = [ui_thread](dw::Application& app) { add_test_commands(app, ui_thread); };
    hooks.view_created = [&input](WebKitWebView* view) {
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
        WebKitUserScript* script =
            webkit_user_script_new(kProbeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
        webkit_user_content_manager_register_script_message_handler(manager, "dustwickProbe");
        g_signal_connect(manager, "script-message-received::dustwickProbe", G_CALLBACK(on_probe_message), nullptr);
        input.view = view;
        g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &input);
    };
    hooks.page_message = [](const dw::Json& message) { print_line(dw::Json{{"kind", "message"}, {"message", message}}); };
    hooks.schedule = [](dw::ScheduleOptions& options) {
        options.wait_length = [](std::chrono::seconds nominal) {
            using namespace std::chrono_literals;
            return nominal == dw::kFirstPassDelay ? 300ms : 700ms;
        };
    };
    hooks.start_step = [](const char* step) {
        print_line(dw::Json{{"kind", "step"}, {"step", step}, {"t", monotonic_now()}});
    };
    hooks.update_config = [](dw::UpdateConfig& config) {
        if (const char* endpoint = std::getenv("DUSTWICK_PROBE_UPDATE_ENDPOINT")) config.endpoint = endpoint;
        if (const char* key = std::getenv("DUSTWICK_PROBE_UPDATE_KEY")) config.public_key = key;
    };

    dw::DesktopExit exit = dw::run_desktop(argc, argv, hooks);
    print_line(dw::Json{{"kind", "exit"}, {"code", exit.code}, {"restart", exit.restart}});
    return dw::finish_desktop(exit, argv);
}
