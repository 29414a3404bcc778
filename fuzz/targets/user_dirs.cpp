// The user-dirs file ("~/.config/user-dirs.dirs") as the downloads folder is read from it.
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "platform/linux/xdg_known_folders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(dw::fuzz::as_text(data, size));
    auto found = dw::parse_user_dirs_download(text, "/home/someone");
    if (found) dw::fuzz::check(found->is_absolute(), "the downloads folder is an absolute path");
    return 0;
}
