// Turning a struct stat into the layer's attributes.
#pragma once

#include <sys/stat.h>

#include "fs/entry.hpp"

namespace dw::fs::linux_impl {

inline EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

inline FileTime time_of(const struct timespec& ts) {
    return static_cast<FileTime>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// In place: the walk fills the record it keeps for each entry without a copy between.
inline void read_attributes(const struct stat& st, EntryAttributes& attributes) {
    attributes.kind = kind_of_mode(st.st_mode);
    attributes.size = static_cast<std::uint64_t>(st.st_size);
    attributes.last_write = time_of(st.st_mtim);
    attributes.owner_uid = st.st_uid;
    attributes.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    attributes.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;  // st_blocks counts 512-byte units
    attributes.links = static_cast<std::uint32_t>(st.st_nlink);
}

inline EntryAttributes attributes_of(const struct stat& st) {
    EntryAttributes attributes;
    read_attributes(st, attributes);
    return attributes;
}

}  // namespace dw::fs::linux_impl
