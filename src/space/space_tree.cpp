/*
 * Builds and queries the compact tree. Writers on several threads add nodes into fixed blocks of
 * Node and of name bytes, taking each new block under the tree's mutex, so each block belongs to
 * one writer and its ids grow in that writer's order. After every writer is done, finish() zeroes
 * the bytes of repeated hard links, sums sizes and file counts into folders, and builds the child
 * index: first_child_ holds offsets into child_list_. Each node's name word packs the name offset
 * in bits 0–39, the length in 40–51, the type in 52–53 and the removed flag in bit 54. children()
 * returns nothing until finish() has run.
 */
#include "space/space_tree.hpp"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include "fs/utf16.hpp"
#endif

namespace dw::space {

// Only the blocks and the child index move; std::mutex cannot be moved, so each tree keeps its
// own.
SpaceTree::SpaceTree(SpaceTree&& other) noexcept { *this = std::move(other); }

SpaceTree& SpaceTree::operator=(SpaceTree&& other) noexcept {
    node_blocks_ = std::move(other.node_blocks_);
    name_blocks_ = std::move(other.name_blocks_);
    first_child_ = std::move(other.first_child_);
    child_list_ = std::move(other.child_list_);
    return *this;
}

SpaceTree::~SpaceTree() = default;

std::string SpaceTree::stored_name(fs::NativeView name) {
#ifdef _WIN32
    return fs::utf16::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()));
#else
    return std::string(name);
#endif
}

// The offset's high bits select the name block and its low bits the position. add never splits a
// name across blocks, so one view covers it. A length of 0 returns an empty view without touching
// any block.
std::string_view SpaceTree::name(NodeId id) const {
    const std::uint64_t packed = node(id).name;
    const std::uint64_t offset = packed & ((std::uint64_t{1} << 40) - 1);
    const std::size_t length = (packed >> 40) & kMaxNameLength;
    if (length == 0) return {};
    return {name_blocks_[offset >> kNameBlockShift].get() + (offset & (kNameBlock - 1)), length};
}

// Children run from first_child_[folder] to first_child_[folder + 1]. Files, vacant slots and any
// tree before finish() get an empty span.
std::span<const NodeId> SpaceTree::children(NodeId folder) const {
    if (first_child_.empty() || type(folder) != NodeType::Folder) return {};
    return {child_list_.data() + first_child_[folder], child_list_.data() + first_child_[folder + 1]};
}

std::optional<NodeId> SpaceTree::child_named(NodeId folder, std::string_view wanted) const {
    for (NodeId child : children(folder))
        if (!removed(child) && name(child) == wanted) return child;
    return std::nullopt;
}

// Walks up through the parents to the root, whose parent is kNoNode. A node under a removed folder
// is not live even though its own flag is clear, because remove() flags only the node taken out.
bool SpaceTree::live(NodeId id) const {
    if (id >= slots() || type(id) == NodeType::Vacant) return false;
    for (NodeId at = id; at != kNoNode; at = node(at).parent)
        if (removed(at)) return false;
    return true;
}

std::filesystem::path SpaceTree::native_name(NodeId id) const {
#ifdef _WIN32
    const std::u16string units = fs::utf16::from_utf8(name(id));
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
    return std::filesystem::path(std::string(name(id)));
#endif
}

// Collects the ids from the node up to the root, excluding the root, then joins them from the top
// down; for the root itself the result is root_path unchanged.
std::filesystem::path SpaceTree::path_of(NodeId id, const std::filesystem::path& root_path) const {
    std::vector<NodeId> chain;
    for (NodeId at = id; at != root() && at != kNoNode; at = node(at).parent) chain.push_back(at);
    std::filesystem::path path = root_path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path /= native_name(*it);
    return path;
}

// Removing the root or a node that is not live does nothing. Each ancestor's totals are floored at
// zero: taking a 4 KiB file out of a 10 KiB folder leaves 6 KiB, and the counts never wrap. Only
// this node's flag is set; live() covers the nodes below it.
void SpaceTree::remove(NodeId id) {
    if (!live(id) || id == root()) return;
    const std::uint64_t bytes = node(id).bytes;
    const std::uint64_t files = files_of(id);
    for (NodeId at = node(id).parent; at != kNoNode; at = node(at).parent) {
        Node& folder = node_blocks_[at >> kNodeBlockShift][at & (kNodeBlock - 1)];
        folder.bytes -= std::min(folder.bytes, bytes);
        folder.files -= static_cast<std::uint32_t>(std::min<std::uint64_t>(folder.files, files));
    }
    node_blocks_[id >> kNodeBlockShift][id & (kNodeBlock - 1)].name |= std::uint64_t{1} << 54;
}

// Sorting by device, index and then node puts the lowest node id of each file first, and every
// later link gets 0 bytes. For links at nodes 7, 3 and 12 of one file, node 3 keeps the bytes and
// nodes 7 and 12 get none.
void SpaceTree::finish(std::vector<LinkedFile> linked) {
    auto at = [&](NodeId id) -> Node& { return node_blocks_[id >> kNodeBlockShift][id & (kNodeBlock - 1)]; };
    // Names met again after the first add nothing: the file's blocks are counted once.
    std::sort(linked.begin(), linked.end(), [](const LinkedFile& a, const LinkedFile& b) {
        if (a.id.device != b.id.device) return a.id.device < b.id.device;
        if (a.id.index != b.id.index) return a.id.index < b.id.index;
        return a.node < b.node;
    });
    for (std::size_t i = 1; i < linked.size(); ++i)
        if (linked[i].id == linked[i - 1].id) at(linked[i].node).bytes = 0;
    linked.clear();
    linked.shrink_to_fit();

    // Every node was written after its folder, by a writer whose ids only grow: going down the
    // ids meets each node before the folder holding it.
    const std::size_t count = slots();
    first_child_.assign(count + 1, 0);
    // Id 0 is the root and has no parent, so the loop stops above it. This pass counts each
    // folder's children into first_child_[parent + 1].
    for (std::size_t id = count; id-- > 1;) {
        if (type(static_cast<NodeId>(id)) == NodeType::Vacant) continue;
        const Node& child = at(static_cast<NodeId>(id));
        Node& folder = at(child.parent);
        folder.bytes += child.bytes;
        folder.files += type(static_cast<NodeId>(id)) == NodeType::File ? 1 : child.files;
        ++first_child_[child.parent + 1];
    }
    // The prefix sum turns counts into start offsets. With 2 children under folder 0 and 1 under
    // folder 1, the sum gives 0, 2, 3, so folder 0 owns child_list_[0..2) and folder 1 owns
    // [2..3).
    for (std::size_t i = 1; i <= count; ++i) first_child_[i] += first_child_[i - 1];
    child_list_.assign(first_child_[count], 0);
    // next is each folder's write cursor; filling by ascending id leaves each folder's children in
    // id order.
    std::vector<NodeId> next(first_child_.begin(), first_child_.end() - 1);
    for (std::size_t id = 1; id < count; ++id) {
        if (type(static_cast<NodeId>(id)) == NodeType::Vacant) continue;
        child_list_[next[at(static_cast<NodeId>(id)).parent]++] = static_cast<NodeId>(id);
    }
}

// Counts whole blocks, vacant slots included, and the vectors' capacities rather than their sizes.
std::size_t SpaceTree::memory_bytes() const {
    return node_blocks_.size() * kNodeBlock * sizeof(Node) + name_blocks_.size() * kNameBlock +
           (first_child_.capacity() + child_list_.capacity()) * sizeof(NodeId);
}

Node* SpaceTree::take_node_block(NodeId& first) {
    std::lock_guard lock(mutex_);
    // first is the id of the block's slot 0. The block is value-initialized, so every unfilled
    // slot has name 0 and reads as Vacant.
    first = static_cast<NodeId>(node_blocks_.size() * kNodeBlock);
    node_blocks_.emplace_back(new Node[kNodeBlock]());
    return node_blocks_.back().get();
}

char* SpaceTree::take_name_block(std::uint64_t& first) {
    std::lock_guard lock(mutex_);
    first = name_blocks_.size() * kNameBlock;
    // Name blocks are not zeroed; only the bytes covered by some node's offset and length are ever
    // read.
    name_blocks_.emplace_back(new char[kNameBlock]);
    return name_blocks_.back().get();
}

NodeId NodeWriter::add(NodeType type, fs::NativeView native_name, std::uint64_t bytes, NodeId parent) {
#ifdef _WIN32
    // converted_ owns the UTF-8 text so that the view stays valid until the memcpy.
    converted_ = SpaceTree::stored_name(native_name);
    std::string_view name = converted_;
#else
    std::string_view name = native_name;
#endif
    // Names are cut to kMaxNameLength bytes so the length fits its 12 bits.
    if (name.size() > SpaceTree::kMaxNameLength) name = name.substr(0, SpaceTree::kMaxNameLength);
    // Both counters start at a full block, so the first add takes fresh blocks.
    if (used_nodes_ == SpaceTree::kNodeBlock) {
        nodes_ = tree_.take_node_block(first_node_);
        used_nodes_ = 0;
    }
    // When the rest of a name block cannot hold the name, a new block is taken and the old tail
    // stays unused; since kMaxNameLength is smaller than kNameBlock, a name always fits in a fresh
    // block.
    if (names_ == nullptr || SpaceTree::kNameBlock - used_names_ < name.size()) {
        names_ = tree_.take_name_block(first_name_);
        used_names_ = 0;
    }
    std::memcpy(names_ + used_names_, name.data(), name.size());
    Node& node = nodes_[used_nodes_];
    node.bytes = bytes;
    node.parent = parent;
    node.name = SpaceTree::pack_name(first_name_ + used_names_, name.size(), type);
    used_names_ += name.size();
    return first_node_ + static_cast<NodeId>(used_nodes_++);
}

}  // namespace dw::space
