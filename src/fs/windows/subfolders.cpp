#include "fs/subfolders.hpp"

#include "fs/list_children.hpp"
#include "fs/windows/handle_ops.hpp"

namespace dw::fs {

dw::Expected<std::vector<Subfolder>, std::string> list_subfolders(const std::filesystem::path& folder) {
    // The listing reads entries without following them: a junction or a folder link is a Link,
    // so it is left out with everything else that is not a real folder.
    auto children = list_children(folder);
    if (!children) return dw::fail(children.error());
    std::vector<Subfolder> folders;
    for (const auto& child : *children) {
        if (child.error || child.attributes.kind != EntryKind::Directory) continue;
        // Opening is the only sure test: attributes say nothing of the ACLs that refuse us.
        DWORD error = 0;
        const windows_impl::UniqueHandle opened = windows_impl::open_path(
            child.path, windows_impl::kFolderListAccess, windows_impl::LinkMode::Itself, error);
        folders.push_back({child.name, static_cast<bool>(opened)});
    }
    return folders;
}

}  // namespace dw::fs
