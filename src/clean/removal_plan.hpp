// When a permanent clean may remove its entries on two threads and still do exactly what one
// thread removing them in order would, and how the entries are handed out. Pure rules: the
// caller resolves the paths first.
//
//   PlannedEntry        one requested path: as given, and what it resolved to (when it did)
//   order_free          no entry's removal can change what another entry finds
//   Span, removal_spans the runs of entries a thread takes at a time
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace dw {

struct PlannedEntry {
    const std::filesystem::path* given = nullptr;  // the path as the caller gave it, kept by the caller
    std::filesystem::path canonical;               // what it resolved to, when spelled otherwise
    bool resolved = false;
    bool removes = false;  // resolved inside the scope: the clean removes it

    // A clean of 100,000 files plans each entry: the canonical path is kept only where it
    // differs from the given one, which is never the case when the removals are shared.
    const std::filesystem::path& resolved_path() const { return canonical.empty() ? *given : canonical; }
};

// True when the order of the removals cannot matter: every path is given absolute and in its
// canonical spelling (no link on the way, so removing one entry cannot redirect another), no
// entry removed is named twice, and no path, removed or not, lies inside an entry removed. Any
// of these would make an entry's outcome depend on whether another went first.
bool order_free(const std::vector<PlannedEntry>& entries);

// Half-open range of entry indices.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Cuts 0..entries.size() into runs of consecutive entries: a run ends where the folder holding
// the entries changes (each thread keeps the last folder open) or after `longest` entries, so
// neither thread is left with the long tail of a big folder.
std::vector<Span> removal_spans(const std::vector<PlannedEntry>& entries, std::size_t longest);

}  // namespace dw
