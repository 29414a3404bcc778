#include "fs/walk.hpp"

#include <fcntl.h>

#include "fs/linux/tree_walker.hpp"

namespace dw::fs {

bool walk_tree(const std::filesystem::path& root, WalkOrder order, WalkVisitor visit, WalkPrune prune) {
    std::string start = root.native();
    // A trailing slash would make the kernel follow a root that is a link.
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    linux_impl::TreeWalker walker(false);
    return walker.run(AT_FDCWD, start.c_str(), start, order, prune,
                      [&](const WalkItem& item, int) { return visit(item); });
}

}  // namespace dw::fs
