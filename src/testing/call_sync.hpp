// One call through a command bridge, waiting for its reply: how tests call what the page calls.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/command_bridge.hpp"

namespace dw::testing {

inline CommandOutcome call_sync(CommandBridge& bridge, std::string_view name, Json args = Json::object(),
                                std::chrono::seconds timeout = std::chrono::seconds(30)) {
    auto promise = std::make_shared<std::promise<CommandOutcome>>();
    auto future = promise->get_future();
    bridge.call(name, std::move(args), [promise](CommandOutcome o) { promise->set_value(std::move(o)); });
    if (future.wait_for(timeout) != std::future_status::ready) return fail(std::string("test: no reply in time"));
    return future.get();
}

}  // namespace dw::testing
