#include "platform/linux/xdg_autostart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/service_set.hpp"

namespace dw {
namespace fs = std::filesystem;

namespace {

// Exec= quoting of the desktop entry format: the path in double quotes with the characters
// ", `, $ and backslash escaped, and every backslash of that doubled once more as a string value.
// A percent sign would start a field code that the launcher replaces: it is written as %%.
std::string exec_quoted(const std::string& path) {
    std::string inner;
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') inner += '\\';
        if (c == '%') inner += '%';
        inner += c;
    }
    std::string out = "\"";
    for (char c : inner) {
        if (c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A string value of the desktop entry format: backslashes and line breaks escaped.
std::string string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string autostart_entry_text(const fs::path& executable, std::string_view icon) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Dustwick\n";
    text += "Exec=" + exec_quoted(executable.string()) + "\n";
    if (!icon.empty()) text += "Icon=" + string_value(icon) + "\n";
    text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

fs::path executable_from_link(const fs::path& link) {
    std::error_code ec;
    fs::path p = fs::read_symlink(link, ec);
    if (ec) return {};
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string& text = p.native();
    if (text.size() > kDeleted.size() &&
        text.compare(text.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0 &&
        !fs::exists(p, ec)) {
        fs::path replaced = text.substr(0, text.size() - kDeleted.size());
        if (fs::is_regular_file(replaced, ec)) return replaced;
    }
    return p;
}

fs::path current_executable() {
    return executable_from_link("/proc/self/exe");
}

std::optional<fs::path> XdgAutostart::entry_path() const {
    auto config = folders_.find(KnownFolder::RoamingAppData);
    if (!config) return std::nullopt;
    return *config / "autostart" / "dustwick.desktop";
}

Expected<void, std::string> XdgAutostart::enable() {
    auto path = entry_path();
    if (!path) return fail(std::string("no configuration folder"));
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    if (ec) return fail(ec.message());
    return write_file_atomically(*path, autostart_entry_text(executable_, icon_));
}

Expected<void, std::string> XdgAutostart::disable() {
    auto path = entry_path();
    if (!path) return fail(std::string("no configuration folder"));
    if (::unlink(path->c_str()) != 0) return fail(std::string(std::strerror(errno)));
    return {};
}

}  // namespace dw
