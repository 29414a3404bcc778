// The system's dialog that chooses one folder (the page's "Choose folder…").
#pragma once

#include <optional>
#include <string>

#include "common/result.hpp"

namespace dw {

class FolderChooser {
public:
    virtual ~FolderChooser() = default;

    // Shows the dialog, owned by the native window `owner` (or by none), and returns when it
    // closes: the chosen folder's path as UTF-8 text, nothing when it was closed without a choice,
    // or the reason it could not be shown. Call it on the thread that runs the windows' messages.
    virtual Expected<std::optional<std::string>, std::string> choose_folder(void* owner) = 0;
};

}  // namespace dw
