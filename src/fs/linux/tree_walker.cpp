#include "fs/linux/tree_walker.hpp"

#include <dirent.h>
#include <sys/stat.h>


#include <cerrno>
#include <cstring>

#include "fs/linux/stat_conversion.hpp"

namespace dw::fs::linux_impl {

namespace {

constexpr std::size_t kDirentBufferSize = 64 * 1024;
// Descriptors kept open along the current branch; deeper trees close the shallowest folders
// and reopen them by name (checking they are still the same folder) when they are needed again.
constexpr std::size_t kMaxOpenLevels = 96;
constexpr std::size_t kReopenKeep = kMaxOpenLevels / 2;

EntryKind kind_of_dirent_type(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Directory;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

}  // namespace

TreeWalker::TreeWalker(bool want_dir_fd)
    : want_dir_fd_(want_dir_fd), dirents_(new char[kDirentBufferSize]) {}

TreeWalker::~TreeWalker() { close_all(); }

void TreeWalker::close_all() {
    for (Level& level : levels_) level.fd.reset();
    open_count_ = 0;
}

WalkItem TreeWalker::item_for(const Child& child, std::size_t depth) const {
    WalkItem item;
    item.path = NativeView(path_.data(), path_.size());
    item.name = NativeView(path_.data() + name_begin_, path_.size() - name_begin_);
    item.kind = child.kind;
    item.size = child.size;
    item.last_write = child.last_write;
    item.owner_uid = child.owner_uid;
    item.id = FileId{static_cast<std::uint64_t>(child.device), static_cast<std::uint64_t>(child.inode)};
    item.depth = depth;
    if (child.error != 0) item.error = std::error_code(child.error, std::system_category());
    return item;
}

WalkControl TreeWalker::emit_error(EntryKind kind, int error, std::size_t depth) {
    Child failed{};
    failed.kind = kind;
    failed.error = error;
    return visit_(item_for(failed, depth), -1);
}

bool TreeWalker::run(int parent_fd, const char* name, std::string_view display, WalkOrder order,
                     WalkPrune prune, DirVisitor visit) {
    close_all();
    visit_ = visit;
    parent_fd_ = parent_fd;
    depth_ = 0;
    path_.assign(display);
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    const std::size_t slash = path_.rfind('/');
    name_begin_ = slash == std::string::npos ? 0 : slash + 1;
    const bool parents_first = order == WalkOrder::ParentsFirst;

    struct stat st;
    if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return emit_error(EntryKind::Unknown, errno, 0) != WalkControl::Stop;
    }
    root_ = Child{0, 0, kind_of_mode(st.st_mode), 0, static_cast<std::uint64_t>(st.st_size),
                  time_of(st.st_mtim), st.st_uid, st.st_dev, st.st_ino};
    if (root_.kind != EntryKind::Directory) {
        return visit_(item_for(root_, 0), parent_fd) != WalkControl::Stop;
    }
    if (parents_first) {
        const WalkControl control = visit_(item_for(root_, 0), parent_fd);
        if (control == WalkControl::Stop) return false;
        if (control == WalkControl::SkipChildren) return true;
    }
    if (prune && prune(item_for(root_, 0))) {
        return parents_first || visit_(item_for(root_, 0), parent_fd) != WalkControl::Stop;
    }
    UniqueFd fd(::openat(parent_fd, name, kFolderOpenFlags));
    if (!fd) {
        if (emit_error(EntryKind::Directory, errno, 0) == WalkControl::Stop) return false;
        return parents_first || visit_(item_for(root_, 0), parent_fd) != WalkControl::Stop;
    }
    if (levels_.empty()) levels_.emplace_back();
    levels_[0].fd = std::move(fd);
    ++open_count_;
    levels_[0].path_length = path_.size();
    levels_[0].name_begin = name_begin_;
    levels_[0].device = st.st_dev;
    levels_[0].inode = st.st_ino;
    if (!load(0)) {
        close_all();
        return false;
    }

    bool completed = false;
    for (;;) {
        Level& level = levels_[depth_];
        if (level.next == level.children.size()) {
            if (level.fd) {
                level.fd.reset();
                --open_count_;
            }
            path_.resize(level.path_length);
            name_begin_ = level.name_begin;
            if (!parents_first) {
                const bool at_root = depth_ == 0;
                const Child self =
                    at_root ? root_ : levels_[depth_ - 1].children[levels_[depth_ - 1].next - 1];
                const int holder = at_root ? parent_fd_ : usable_fd(depth_ - 1);
                if (visit_(item_for(self, depth_), holder) == WalkControl::Stop) {
                    close_all();
                    return false;
                }
            }
            if (depth_ == 0) {
                completed = true;
                break;
            }
            --depth_;
            continue;
        }

        const Child child = level.children[level.next++];
        path_.resize(level.children_base);
        path_.append(level.names.data() + child.name_offset, child.name_length);
        name_begin_ = level.children_base;
        const std::size_t item_depth = depth_ + 1;

        if (child.error != 0) {
            if (visit_(item_for(child, item_depth), -1) == WalkControl::Stop) break;
            continue;
        }
        if (child.kind != EntryKind::Directory) {
            if (visit_(item_for(child, item_depth), usable_fd(depth_)) == WalkControl::Stop) break;
            continue;
        }
        if (parents_first) {
            const WalkControl control = visit_(item_for(child, item_depth), usable_fd(depth_));
            if (control == WalkControl::Stop) break;
            if (control == WalkControl::SkipChildren) continue;
        }
        if (prune && prune(item_for(child, item_depth))) {
            if (!parents_first &&
                visit_(item_for(child, item_depth), usable_fd(depth_)) == WalkControl::Stop) {
                break;
            }
            continue;
        }
        UniqueFd child_fd;
        int open_error = 0;
        if (!ensure_open(depth_)) {
            open_error = errno;
        } else {
            const Level& holder = levels_[depth_];
            child_fd = UniqueFd(::openat(holder.fd.get(), holder.names.data() + child.name_offset, kFolderOpenFlags));
            if (!child_fd) open_error = errno;
        }
        if (!child_fd) {
            if (emit_error(EntryKind::Directory, open_error, item_depth) == WalkControl::Stop) break;
            if (!parents_first &&
                visit_(item_for(child, item_depth), usable_fd(depth_)) == WalkControl::Stop) {
                break;
            }
            continue;
        }

        if (levels_.size() <= item_depth) levels_.emplace_back();
        Level& opened = levels_[item_depth];
        opened.fd = std::move(child_fd);
        ++open_count_;
        opened.path_length = path_.size();
        opened.name_begin = name_begin_;
        opened.device = child.device;
        opened.inode = child.inode;
        depth_ = item_depth;
        trim_open_descriptors();
        if (!load(depth_)) break;
    }
    close_all();
    return completed;
}

bool TreeWalker::load(std::size_t depth) {
    Level& level = levels_[depth];
    level.children.clear();
    level.names.clear();
    level.next = 0;
    path_.resize(level.path_length);
    name_begin_ = level.name_begin;
    bool keep_going = true;
    for (;;) {
        const ssize_t got = ::getdents64(level.fd.get(), dirents_.get(), kDirentBufferSize);
        if (got == 0) break;
        if (got < 0) {
            keep_going = emit_error(EntryKind::Directory, errno, depth) != WalkControl::Stop;
            break;
        }
        for (ssize_t pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(dirents_.get() + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (is_dot_or_dot_dot(name)) continue;
            const std::size_t length = std::strlen(name);
            Child child{};
            child.name_offset = static_cast<std::uint32_t>(level.names.size());
            child.name_length = static_cast<std::uint32_t>(length);
            level.names.insert(level.names.end(), name, name + length + 1);
            struct stat st;
            if (::fstatat(level.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                child.kind = kind_of_mode(st.st_mode);
                child.size = static_cast<std::uint64_t>(st.st_size);
                child.last_write = time_of(st.st_mtim);
                child.owner_uid = st.st_uid;
                child.device = st.st_dev;
                child.inode = st.st_ino;
            } else {
                child.error = errno;
                child.kind = kind_of_dirent_type(entry->d_type);
            }
            level.children.push_back(child);
        }
    }
    if (path_.empty() || path_.back() != '/') path_.push_back('/');
    level.children_base = path_.size();
    return keep_going;
}

void TreeWalker::trim_open_descriptors() {
    for (std::size_t depth = 1; open_count_ > kMaxOpenLevels && depth < depth_; ++depth) {
        if (levels_[depth].fd) {
            levels_[depth].fd.reset();
            --open_count_;
        }
    }
}

int TreeWalker::usable_fd(std::size_t depth) {
    if (!levels_[depth].fd && want_dir_fd_) ensure_open(depth);
    return levels_[depth].fd.get();
}

bool TreeWalker::ensure_open(std::size_t depth) {
    if (levels_[depth].fd) return true;
    std::size_t anchor = depth;
    while (!levels_[anchor].fd) --anchor;  // the root level stays open while the walk runs
    int current = levels_[anchor].fd.get();
    UniqueFd passing;  // a folder on the way that is not kept open
    for (std::size_t step = anchor + 1; step <= depth; ++step) {
        Level& level = levels_[step];
        scratch_.assign(path_, level.name_begin, level.path_length - level.name_begin);
        UniqueFd fd(::openat(current, scratch_.c_str(), kFolderOpenFlags));
        if (!fd) return false;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0 || st.st_dev != level.device || st.st_ino != level.inode) {
            errno = ESTALE;
            return false;
        }
        if (depth - step < kReopenKeep) {
            level.fd = std::move(fd);
            ++open_count_;
            current = level.fd.get();
            passing.reset();
        } else {
            passing = std::move(fd);
            current = passing.get();
        }
    }
    return true;
}

}  // namespace dw::fs::linux_impl
