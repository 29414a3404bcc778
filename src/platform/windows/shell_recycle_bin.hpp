// The Recycle Bin through the shell's file-operation object (IFileOperation), and through the
// older SHFileOperationW with the same flags where creating that object answers E_NOTIMPL, as
// Wine's does.
#pragma once

#include "platform/recycle_bin.hpp"

namespace dw {

class ShellRecycleBin final : public RecycleBin {
public:
    // One operation for this path alone: no window, no question, no error dialog, undo allowed
    // (so the item goes to the Recycle Bin), and the shell's warning if it would be destroyed
    // instead. Fails when any call fails or the operation reports anything aborted.
    Expected<void, std::string> move_to_trash(const std::filesystem::path& path) override;
};

// FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI |
// FOF_WANTNUKEWARNING.
inline constexpr unsigned kRecycleFlags = 0x4654;

}  // namespace dw
