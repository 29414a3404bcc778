/*
 * Writes the CLI's replies and errors. A reply goes to stdout as one line of compact JSON with
 * --json, or through the caller's text view otherwise. Errors go to stderr with the program's
 * prefix, and each report_ function returns the exit status the caller passes on.
 */
#include "shell/cli/cli_output.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fs/path_text.hpp"
#include "shell/cli/cli_session.hpp"
#include "shell/cli/exit_status.hpp"

namespace dw::cli {

void print_reply(const Output& out, const Json& reply, const std::function<std::string(const Json&)>& view) {
    const std::string text = out.json ? reply.dump() + "\n" : view(reply);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int report_error(const std::string& text) {
    std::fprintf(stderr, "dustwick-cli: %s\n", text.c_str());
    return kFailed;
}

int report_failure(const std::string& text) {
    report_error(text);
    // A failure that follows an interrupt exits as interrupted.
    return interrupted ? kInterrupted : kFailed;
}

int report_usage(const std::string& text) {
    std::fprintf(stderr, "dustwick-cli: %s\n", text.c_str());
    return kUsage;
}

std::string absolute_text(const std::string& folder) {
    // A NUL inside the text is the command's to refuse, with its own words.
    if (dw::fs::path_text_refusal(folder)) return folder;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(dw::fs::path_from_text(folder), error);
    // If the path cannot be made absolute, the text is returned as given.
    return error ? folder : dw::fs::path_to_text(absolute.lexically_normal());
}

}  // namespace dw::cli
