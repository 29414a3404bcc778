// What TempTree needs from the system, one file per system (linux/, windows/).
#pragma once

#include <filesystem>

namespace dw::testing {

// A fresh, empty folder of its own under the system's temporary folder.
std::filesystem::path make_temp_root();

// Makes the entry removable again after a test took rights away from it.
void relax_permissions(const std::filesystem::directory_entry& entry);

}  // namespace dw::testing
