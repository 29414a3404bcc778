/*
 * Checks kind_of_name against a table of file names, each paired with the FileKind its final
 * extension should give when compared without regard to case. Each failed expectation prints the
 * name that broke it.
 */
#include <gtest/gtest.h>

#include "space/space_kind.hpp"

namespace dw::space {
namespace {

// The table covers several cases. Upper-case and non-ASCII names still map by extension. A double
// extension counts only its last word (backup.tar.gz), and a trailing version counts only after
// ".so." (libz.so.1.3). Names that have no dot, end in a dot, are only a leading-dot name, or end
// in an unknown extension such as .bak all give Other.
TEST(SpaceKind, FromTheLastExtensionLowerCased) {
    struct Case {
        const char* name;
        FileKind kind;
    };
    const Case cases[] = {
        {"holiday.MKV", FileKind::Video},       {"clip.3gp", FileKind::Video},
        {"photo.JPG", FileKind::Pictures},      {"icon.webp", FileKind::Pictures},
        {"song.flac", FileKind::Music},         {"talk.opus", FileKind::Music},
        {"backup.tar.gz", FileKind::ArchivesAndDiskImages},
        {"disk.qcow2", FileKind::ArchivesAndDiskImages},
        {"tool.deb", FileKind::ArchivesAndDiskImages},
        {"setup.exe", FileKind::ProgramsAndLibraries},  // an installer that runs is a program
        {"setup.MSI", FileKind::ProgramsAndLibraries},
        {"libz.so", FileKind::ProgramsAndLibraries},
        {"libz.so.1.3", FileKind::ProgramsAndLibraries},  // a versioned library
        {"kernel32.dll", FileKind::ProgramsAndLibraries},
        {"report.pdf", FileKind::Documents},    {"notes.txt", FileKind::Documents},
        {"version.1.3", FileKind::Other},       // digits without ".so." are no library
        {"iso", FileKind::Other},               // no extension at all
        {"archive.", FileKind::Other},
        {".bashrc", FileKind::Other},
        {"data.bin.bak", FileKind::Other},
        {"ÉTÉ.MP4", FileKind::Video},
    };
    for (const Case& c : cases) EXPECT_EQ(kind_of_name(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace dw::space
