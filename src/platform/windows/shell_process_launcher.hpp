// Starting programs and showing folders through the Windows shell (ShellExecuteExW). Windows only.
#pragma once

#include "platform/process_launcher.hpp"

namespace dw {

class ShellProcessLauncher final : public ProcessLauncher {
public:
    std::optional<std::filesystem::path> find_program(std::string_view name) const override;
    Expected<void, std::string> start(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments) override;
    Expected<void, std::string> open_folder(const std::filesystem::path& folder) override;
};

}  // namespace dw
