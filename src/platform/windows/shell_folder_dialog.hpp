// The folder chooser on Windows: the shell's file dialog (IFileOpenDialog) choosing folders only.
#pragma once

#include "platform/folder_chooser.hpp"

namespace dw {

class ShellFolderDialog final : public FolderChooser {
public:
    Expected<std::optional<std::string>, std::string> choose_folder(void* owner) override;
};

}  // namespace dw
