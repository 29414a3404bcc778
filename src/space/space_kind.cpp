/*
 * Picks the drawing kind for a file name. The lower-cased extension first goes to the large-files
 * scan's classification, whose kind names are translated here. Only when that gives Other are the
 * lists in kMoreKeys searched in order. Last, a name containing ".so." whose final part is all
 * digits is taken for a versioned shared library.
 */
#include "space/space_kind.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "fs/lowercase.hpp"
#include "scan/large_files_kind.hpp"

namespace dw::space {
namespace {

struct KindKeys {
    FileKind kind;
    std::initializer_list<std::string_view> keys;
};

// Beyond what the large-files scan already knows (its lists are asked first). Installers that
// run are programs; packages that are unpacked are archives.
const KindKeys kMoreKeys[] = {
    {FileKind::Video, {"3gp", "ogv", "vob", "m2ts", "mts", "divx", "rmvb", "asf"}},
    {FileKind::Pictures, {"bmp", "webp", "svg", "ico", "tif", "avif", "heif", "orf", "rw2", "raf", "xcf", "jxl"}},
    {FileKind::Music, {"opus", "wma", "mid", "midi", "ape", "aif", "m4b", "oga", "alac"}},
    {FileKind::ArchivesAndDiskImages,
     {"zst", "lz", "lzma", "lz4", "tbz2", "txz", "cab", "rpm", "apk", "vhd", "vhdx", "flatpak", "squashfs", "wim"}},
    {FileKind::Documents,
     {"txt", "md", "rtf", "odt", "ods", "odp", "odg", "epub", "mobi", "csv", "tex", "djvu", "xps"}},
    {FileKind::ProgramsAndLibraries,
     {"dll", "so", "dylib", "a", "lib", "o", "sys", "com", "bat", "cmd", "ps1", "sh", "appimage", "jar", "pyc",
      "class", "wasm", "efi", "ko", "node", "elf", "msix", "appx"}},
};

// Any text not listed maps to Other, which sends kind_of_name on to kMoreKeys. Installers and disk
// images split: "exe" and "msi" run, so they are programs, and every other extension in that class
// counts as an archive.
FileKind from_large_files_kind(std::string_view kind, std::string_view key) {
    if (kind == "Video") return FileKind::Video;
    if (kind == "Photo") return FileKind::Pictures;
    if (kind == "Audio") return FileKind::Music;
    if (kind == "Archive") return FileKind::ArchivesAndDiskImages;
    if (kind == "Document") return FileKind::Documents;
    if (kind == "Installer or disk image")
        return key == "exe" || key == "msi" ? FileKind::ProgramsAndLibraries : FileKind::ArchivesAndDiskImages;
    return FileKind::Other;
}

}  // namespace

FileKind kind_of_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot, or one ending in a dot such as "file.", is Other. For ".bashrc" the
    // dot is at 0 and the key is "bashrc".
    if (dot == std::string_view::npos || dot + 1 == name.size()) return FileKind::Other;
    const std::string key = fs::lowercase_name(name.substr(dot + 1));
    // scan::kind_of is handed the whole name, not the key.
    if (const FileKind known = from_large_files_kind(scan::kind_of(name), key); known != FileKind::Other) return known;
    for (const KindKeys& row : kMoreKeys)
        if (std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end()) return row.kind;
    // The key is non-empty here. "libz.so.1.3" has key "3", all digits, and contains ".so.", so it
    // is a library; "report.7" lacks ".so." and stays Other.
    if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        name.find(".so.") != std::string_view::npos)
        return FileKind::ProgramsAndLibraries;
    return FileKind::Other;
}

}  // namespace dw::space
