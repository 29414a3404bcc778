// Desktop notifications straight over the session bus (org.freedesktop.Notifications), for the
// shell without a toolkit: it needs no display, only a bus with a notification service on it.
#pragma once

#include <memory>
#include <string>

#include "common/result.hpp"
#include "platform/notifier.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace dw {

class GdbusNotifier final : public Notifier {
  public:
    // A notifier on this session's bus, or nothing when the session has no bus.
    static std::unique_ptr<GdbusNotifier> connect_session(std::string app_name);
    ~GdbusNotifier() override;
    GdbusNotifier(const GdbusNotifier&) = delete;
    GdbusNotifier& operator=(const GdbusNotifier&) = delete;

    // Safe from any thread; waits up to a few seconds for the service to answer.
    Expected<void, std::string> notify(const std::string& title, const std::string& body) override;

  private:
    GdbusNotifier(GDBusConnection* bus, std::string app_name)
        : bus_(bus), app_name_(std::move(app_name)) {}
    GDBusConnection* bus_;
    std::string app_name_;
};

}  // namespace dw
