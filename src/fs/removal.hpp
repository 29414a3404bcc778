// Permanent removal and measuring of entries for the clean operation. The folders on the way to
// the entry are opened one by one without following links, so a link swapped in above the entry
// after the caller checked the path makes the removal fail instead of acting elsewhere; pass
// canonical paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace dw::fs {

struct RemovalOutcome {
    bool removed = false;           // the entry was removed completely
    std::uint64_t freed_bytes = 0;  // bytes of files removed, counted even when `removed` is false
};

// Removes one entry by its own kind (a link is not followed): a file or link with remove_file,
// a folder with remove_tree_permanently; an entry whose attributes cannot be read fails.
RemovalOutcome remove_permanently(const std::filesystem::path& path);

// Deletes a file (even a read-only one) or a link itself, freeing the file's size; a link frees 0.
// Fails for a folder.
RemovalOutcome remove_file(const std::filesystem::path& path);

// Deletes a folder's contents first and then the folder, never following links: every step works
// relative to folders opened without following links, so a subfolder swapped for a link while
// this runs leads nowhere outside the tree. Any failure leaves `removed` false; the bytes of the
// files that were deleted stay in `freed_bytes`.
RemovalOutcome remove_tree_permanently(const std::filesystem::path& path);

// For a folder, the sum of the sizes of the files beneath it (links neither followed nor counted,
// unreadable entries skipped); for a file its size; 0 for a link, unreadable attributes, or a
// path with a link in a folder above the entry.
std::uint64_t measure_tree(const std::filesystem::path& path);

// Removes entries one after another as remove_permanently does, keeping the folder of the last
// one open: a clean of 100,000 files in 1,000 folders opens each folder once instead of walking
// from the root again for every file. A folder is reached without following links when it is
// first opened and is then held open, so a link swapped in above it later changes nothing. Pass
// canonical paths.
class RemovalBatch {
public:
    RemovalBatch();
    ~RemovalBatch();
    RemovalBatch(const RemovalBatch&) = delete;
    RemovalBatch& operator=(const RemovalBatch&) = delete;

    RemovalOutcome remove(const std::filesystem::path& path);

private:
    struct OpenFolder;  // the system's handle of the last parent folder
    std::unique_ptr<OpenFolder> folder_;
};

}  // namespace dw::fs
