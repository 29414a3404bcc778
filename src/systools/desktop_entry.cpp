/*
 * Parses desktop entry bytes line by line, keeping the first non-empty trimmed value of each key
 * of interest, and extracts the program word from an Exec value. Trimming decodes UTF-8 one
 * sequence at a time from both ends and drops Unicode white space. Input that is not valid UTF-8
 * is returned unchanged or treated as an empty file rather than rejected.
 */
#include "systools/desktop_entry.hpp"

#include "fs/utf8.hpp"
#include "platform/environment.hpp"

namespace dw {
namespace {

// This is the Unicode White_Space set: tab through carriage return, space, next line, no-break
// space, and the Unicode space and line/paragraph separators.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length in bytes of the UTF-8 sequence that starts with `lead` (input is known to be valid).
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

char32_t code_point_at(std::string_view text, std::size_t i, std::size_t length) {
    char32_t cp = 0;
    dw::fs::utf8::decode(text.substr(i, length), [&](char32_t c) { cp = c; });
    return cp;
}

// The value of `key` on `line` when the line starts with it.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
    if (line.substr(0, key.size()) != key) return std::nullopt;
    return line.substr(key.size());
}

void take_first(std::optional<std::string>& slot, std::string_view line, std::string_view key) {
    if (slot) return;
    if (auto v = value_of(line, key)) {
        auto trimmed = trim_white_space(*v);
        if (!trimmed.empty()) slot = std::string(trimmed);
    }
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    // Invalid text is returned untouched, because sequence_length only handles valid lead bytes.
    if (!is_valid_utf8(text)) return text;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = sequence_length(static_cast<unsigned char>(text[start]));
        if (!is_white_space(code_point_at(text, start, n))) break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        if (!is_white_space(code_point_at(text, lead, end - lead))) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

DesktopEntryFields read_desktop_entry(std::string_view bytes) {
    DesktopEntryFields fields;
    if (!is_valid_utf8(bytes)) return fields;
    std::optional<std::string> hidden;
    std::optional<std::string> gnome_enabled;
    std::size_t start = 0;
    // Using <= gives one extra empty line when the text ends in a line feed, or when it is empty;
    // that line matches no key.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take_first(fields.name, line, "Name=");
        take_first(fields.exec, line, "Exec=");
        take_first(fields.appimage_version, line, "X-AppImage-Version=");
        take_first(hidden, line, "Hidden=");
        take_first(gnome_enabled, line, "X-GNOME-Autostart-enabled=");
        start = end + 1;
    }
    // Only the exact lowercase values count, so "Hidden=True" leaves the entry switched on.
    fields.switched_off = (hidden && *hidden == "true") || (gnome_enabled && *gnome_enabled == "false");
    return fields;
}

std::optional<std::string> desktop_exec_program(std::string_view exec) {
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i == exec.size()) return std::nullopt;
    std::string word;
    if (exec[i] == '"') {
        for (++i; i < exec.size(); ++i) {
            // A backslash with nothing after it is copied as an ordinary character; the missing
            // closing quote then yields nothing.
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (exec[i] == '"') {
                return word;
            } else {
                word += exec[i];
            }
        }
        return std::nullopt;
    }
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
    return word;
}

}  // namespace dw
