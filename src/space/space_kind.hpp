// The kind a Space Map file is drawn in, from its name's extension.
#pragma once

#include <cstdint>
#include <string_view>

namespace dw::space {

// The numbers the page receives.
enum class FileKind : std::uint8_t {
    Video = 0,
    Pictures = 1,
    Music = 2,
    ArchivesAndDiskImages = 3,
    Documents = 4,
    ProgramsAndLibraries = 5,
    Other = 6,
};

// From the UTF-8 name's part after its last ".", lower-cased; a name without one is Other.
// Shared libraries keep their version after the extension ("libz.so.1.3"): still a library.
FileKind kind_of_name(std::string_view utf8_name);

}  // namespace dw::space
