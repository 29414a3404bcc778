/*
 * Connects only when the session advertises a bus, and keeps that connection for the notifier's
 * life, releasing it in the destructor. Each notification is one blocking Notify call that waits
 * for the service's reply. When no bus is found, or the connection fails, connect_session gives no
 * notifier at all.
 */
#include "platform/linux/gdbus_notifier.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

namespace dw {
namespace {

// Each Notify call waits at most 5000 ms.
constexpr int kCallTimeoutMs = 5000;

// Only a bus the session names: asking for one otherwise would start a bus of our own.
bool session_has_bus() {
    // A non-empty bus address in the environment is enough. Otherwise the bus must be a socket
    // named "bus" in XDG_RUNTIME_DIR.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime && *runtime &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

}  // namespace

std::unique_ptr<GdbusNotifier> GdbusNotifier::connect_session(std::string app_name) {
    if (!session_has_bus()) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        // A failed connection returns nothing, the same as when there is no bus.
        if (error) g_error_free(error);
        return nullptr;
    }
    return std::unique_ptr<GdbusNotifier>(new GdbusNotifier(bus, std::move(app_name)));
}

GdbusNotifier::~GdbusNotifier() {
    g_object_unref(bus_);
}

Expected<void, std::string> GdbusNotifier::notify(const std::string& title,
                                                  const std::string& body) {
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    GVariant* args = g_variant_new("(susss@as@a{sv}i)", app_name_.c_str(), 0u, "", title.c_str(),
                                   body.c_str(), g_variant_new_strv(nullptr, 0),
                                   g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
    GError* error = nullptr;
    // args is a floating reference that the call takes over, so it is not released here.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        // The message is copied before the error is freed.
        std::string reason = error ? error->message : "the notification service did not answer";
        if (error) g_error_free(error);
        return fail(std::move(reason));
    }
    // The reply holds the notification's id, which is not used.
    g_variant_unref(reply);
    return {};
}

}  // namespace dw
