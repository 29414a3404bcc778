// Starting programs with GLib's spawn (an argument vector, never a shell) and showing folders
// through the desktop's default handler.
#pragma once

#include "platform/process_launcher.hpp"

namespace dw {

class GioProcessLauncher final : public ProcessLauncher {
public:
    std::optional<std::filesystem::path> find_program(std::string_view name) const override;
    Expected<void, std::string> start(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments) override;
    Expected<ProgramEnd, std::string> run_to_end(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments) override;
    Expected<void, std::string> open_folder(const std::filesystem::path& folder) override;
};

}  // namespace dw
