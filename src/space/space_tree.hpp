// The Space Map's tree: every file and folder under one root, kept compactly so that a million
// files cost a few tens of bytes each, for drilling down and for taking out what a clean removed.
//
//   NodeId, kNoNode, NodeType   a node's number (stable for the tree's life) and what it is
//   Node                        bytes, packed name, parent, files below (folders)
//   SpaceTree                   nodes in fixed blocks (growing never copies them), names in one
//                               arena of blocks, children grouped per folder once the walk ended
//   NodeWriter                  one walking thread's writer: takes whole blocks at a time
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/entry.hpp"

namespace dw::space {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xFFFF'FFFF;

// Vacant: a slot of a block no writer filled (the last block of each walking thread).
enum class NodeType : std::uint8_t { Vacant = 0, File = 1, Folder = 2 };

struct Node {
    std::uint64_t bytes = 0;  // allocated bytes; a folder's include everything below it
    std::uint64_t name = 0;   // see SpaceTree::pack_name
    NodeId parent = kNoNode;
    std::uint32_t files = 0;  // folders: the files below them
};

class SpaceTree {
public:
    static constexpr unsigned kNodeBlockShift = 14;  // 16,384 nodes (384 KiB) per block
    static constexpr std::size_t kNodeBlock = std::size_t{1} << kNodeBlockShift;
    static constexpr unsigned kNameBlockShift = 18;  // 256 KiB of names per block
    static constexpr std::size_t kNameBlock = std::size_t{1} << kNameBlockShift;
    static constexpr std::size_t kMaxNameLength = 4095;

    SpaceTree() = default;
    SpaceTree(SpaceTree&&) noexcept;
    SpaceTree& operator=(SpaceTree&&) noexcept;
    ~SpaceTree();

    // Slots, vacant ones included: every id below it can be asked about.
    std::size_t slots() const { return node_blocks_.size() * kNodeBlock; }
    NodeId root() const { return 0; }

    const Node& node(NodeId id) const { return node_blocks_[id >> kNodeBlockShift][id & (kNodeBlock - 1)]; }
    NodeType type(NodeId id) const { return static_cast<NodeType>((node(id).name >> 52) & 3); }
    bool removed(NodeId id) const { return ((node(id).name >> 54) & 1) != 0; }
    // The name as stored: the system's bytes on Linux, UTF-8 on Windows.
    std::string_view name(NodeId id) const;
    // 1 for a file, the files below for a folder.
    std::uint64_t files_of(NodeId id) const { return type(id) == NodeType::File ? 1 : node(id).files; }

    // A folder's children, removed ones included (skip them with removed()); in the order met.
    std::span<const NodeId> children(NodeId folder) const;
    // The live child named `name`, if any.
    std::optional<NodeId> child_named(NodeId folder, std::string_view name) const;
    // True when the node and every folder above it are still in the tree.
    bool live(NodeId id) const;

    // The name as the system spells it, to join to the folder's path.
    std::filesystem::path native_name(NodeId id) const;
    // The node's full path: the root's path joined with the names below it.
    std::filesystem::path path_of(NodeId id, const std::filesystem::path& root_path) const;

    // Takes the node out: its bytes and files leave every folder above it.
    void remove(NodeId id);

    // Once every writer is done: hard links counted once (the lowest id keeps the bytes),
    // folder sizes and file counts summed, children grouped per folder.
    struct LinkedFile {
        fs::FileId id;
        NodeId node;
    };
    void finish(std::vector<LinkedFile> linked);

    std::size_t memory_bytes() const;

    static std::string stored_name(fs::NativeView name);

private:
    friend class NodeWriter;
    static std::uint64_t pack_name(std::uint64_t offset, std::size_t length, NodeType type) {
        return offset | (static_cast<std::uint64_t>(length) << 40) | (static_cast<std::uint64_t>(type) << 52);
    }

    // Called by writers under the lock: a fresh block and the id or offset of its first slot.
    Node* take_node_block(NodeId& first);
    char* take_name_block(std::uint64_t& first);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Node[]>> node_blocks_;
    std::vector<std::unique_ptr<char[]>> name_blocks_;
    std::vector<NodeId> first_child_;  // per slot, plus one: where its children start in child_list_
    std::vector<NodeId> child_list_;
};

// One thread's writer into a tree; a tree may have several at once, each on its own thread.
class NodeWriter {
public:
    explicit NodeWriter(SpaceTree& tree) : tree_(tree) {}
    NodeId add(NodeType type, fs::NativeView name, std::uint64_t bytes, NodeId parent);

private:
    SpaceTree& tree_;
    Node* nodes_ = nullptr;
    NodeId first_node_ = 0;
    std::size_t used_nodes_ = SpaceTree::kNodeBlock;
    char* names_ = nullptr;
    std::uint64_t first_name_ = 0;
    std::size_t used_names_ = SpaceTree::kNameBlock;
    std::string converted_;
};

}  // namespace dw::space
