/*
 * Classifies a file by the text after the last dot of its name, lower-cased, by searching a fixed
 * table row by row. The first row that lists the key gives the kind, and a key found in no row
 * gives "Other".
 */
#include "scan/large_files_kind.hpp"

#include <array>
#include <initializer_list>
#include <string>

#include "fs/lowercase.hpp"

namespace dw::scan {

namespace {

struct KindKeys {
    std::string_view kind;
    std::initializer_list<std::string_view> keys;
};

const std::array<KindKeys, 6>& kind_table() {
    // This function-local static is built on the first call and reused afterwards.
    static const std::array<KindKeys, 6> table{{
        {"Video", {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "flv", "mpg", "webm", "mpeg"}},
        {"Photo", {"jpg", "png", "raw", "cr2", "nef", "arw", "dng", "psd", "gif", "jpeg", "heic", "tiff"}},
        {"Archive", {"7z", "gz", "xz", "zip", "rar", "tar", "bz2", "tgz"}},
        {"Installer or disk image", {"dmg", "iso", "img", "vdi", "pkg", "msi", "exe", "deb", "vmdk", "qcow2"}},
        {"Audio", {"mp3", "wav", "aac", "m4a", "ogg", "flac", "aiff"}},
        {"Document", {"pdf", "doc", "ppt", "xls", "key", "docx", "pptx", "xlsx", "pages", "numbers"}},
    }};
    return table;
}

}  // namespace

std::string_view kind_of(std::string_view utf8_name) {
    const std::size_t dot = utf8_name.rfind('.');
    // For "Trip.Final.MP4" the last dot gives "MP4", then "mp4", which matches Video. "iso" has no
    // dot, so the whole name is the key and it matches the installer row. "notes." gives an empty
    // key, which matches no row.
    const std::string key = dw::fs::lowercase_name(dot == std::string_view::npos ? utf8_name : utf8_name.substr(dot + 1));
    for (const KindKeys& row : kind_table()) {
        for (const std::string_view candidate : row.keys) {
            if (candidate == key) return row.kind;
        }
    }
    return "Other";
}

}  // namespace dw::scan
