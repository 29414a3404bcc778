// The error of back-end work (scans, cleans, listings): one of three kinds, each with a fixed text.
#pragma once

#include <string>

namespace dw {

struct TaskError {
    enum class Kind { Cancelled, Io, OutsideScope };

    Kind kind = Kind::Cancelled;
    std::string detail;  // the system's text for Io, the path for OutsideScope

    static TaskError cancelled() { return {Kind::Cancelled, {}}; }
    static TaskError io(std::string system_text) { return {Kind::Io, std::move(system_text)}; }
    static TaskError outside_scope(std::string path) { return {Kind::OutsideScope, std::move(path)}; }

    std::string text() const {
        switch (kind) {
            case Kind::Cancelled: return "operation cancelled";
            case Kind::Io: return "io error: " + detail;
            case Kind::OutsideScope: return "path outside allowed scope: " + detail;
        }
        return "operation cancelled";
    }

    bool operator==(const TaskError&) const = default;
};

}  // namespace dw
