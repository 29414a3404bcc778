// The freedesktop Trash, written here rather than through GIO, whose rename follows links in the
// folders above an item: a folder swapped for a link after the clean's scope check would move
// what the link points to. Here the item's folder is reached from "/" one component at a time
// without following links (as permanent removal does), its ".trashinfo" is written first, and
// the item is renamed from that folder's descriptor into the trash. Other trash tools list and
// restore what lands here.
//
// Where an item goes: the home trash ($XDG_DATA_HOME/Trash) when it is on the same device;
// otherwise the trash of its volume, "$top/.Trash/$uid" (when the administrator made "$top/.Trash"
// a sticky folder that is no link) or "$top/.Trash-$uid". An item that neither can take fails:
// it is never copied across devices.
#pragma once

#include "platform/known_folders.hpp"
#include "platform/recycle_bin.hpp"

namespace dw {

class FreedesktopTrash final : public RecycleBin {
public:
    // The home trash is "Trash" in the LocalAppData folder, looked up at every move.
    explicit FreedesktopTrash(const KnownFolders& folders) : folders_(folders) {}
    Expected<void, std::string> move_to_trash(const std::filesystem::path& path) override;

private:
    const KnownFolders& folders_;
};

}  // namespace dw
