#include "fs/walk.hpp"

#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/tree_walker.hpp"

namespace dw::fs {

bool walk_tree(const std::filesystem::path& root, WalkOrder order, WalkVisitor visit, WalkPrune prune) {
    // Items are reported below the root as it was given, without a separator at its end.
    const std::wstring start(windows_impl::as_wide(windows_rules::trim_trailing_separators(windows_impl::as_u16(root.native()))));
    windows_impl::TreeWalker walker;
    return walker.run(nullptr, start, start, order, prune, [&](const WalkItem& item, HANDLE) { return visit(item); });
}

}  // namespace dw::fs
