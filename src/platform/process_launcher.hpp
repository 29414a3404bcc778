// Starting another program, with or without waiting for it, and showing a folder in the file
// manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw {

// How a program that was waited for ended.
struct ProgramEnd {
    bool exited = true;  // false: a signal stopped it
    int status = 0;      // its exit status, or the signal that stopped it
    std::string output;  // what it wrote to its output and error streams, interleaved as written
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // The full path of the executable `name` stands for, the way the system finds a program to
    // start: a path naming an existing executable file, or a bare name looked up on the search
    // path (on Windows also with ".exe" added when it has no extension). Nothing otherwise.
    virtual std::optional<std::filesystem::path> find_program(std::string_view name) const = 0;

    // Starts `program` and returns once the system has accepted it, without waiting for it to end.
    // No shell ever reads the arguments. On Linux each argument is one entry of the program's
    // argument vector; on Windows they are joined with single spaces, as written, into the
    // command line that the program parses itself. Fails with the system's message.
    virtual Expected<void, std::string> start(const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments) = 0;

    // Starts `program` as start() does, with empty input, and waits for it to end. Fails with the
    // system's message when it cannot be started; a shell that cannot wait for programs says so.
    virtual Expected<ProgramEnd, std::string> run_to_end(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments) {
        (void)program;
        (void)arguments;
        return fail(std::string("Waiting for a program is not available in this version of Dustwick."));
    }

    // Shows the folder in the user's file manager; fails with the system's message.
    virtual Expected<void, std::string> open_folder(const std::filesystem::path& folder) = 0;
};

}  // namespace dw
