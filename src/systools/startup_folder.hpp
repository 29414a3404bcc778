// Startup files in a folder, and switching one off and on by moving it into the hidden folder
// beside it and back. Shared by every platform; what a file says about itself is the caller's.
//
//   StartupFileInfo, DescribeStartupFile   what one file contributes to the listing
//   list_startup_folder                    a folder's items, then those of its disabled folder
//   switch_startup_file                    the move that switches a file item
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "systools/startup_items.hpp"

namespace dw {

struct StartupFileInfo {
    std::string name;
    std::string command;
    bool switched_off = false;  // the file itself asks not to be started
};

// Called for each candidate file with its lower-cased extension (without the dot); nothing when
// the file is not a startup file of the platform.
using DescribeStartupFile =
    std::function<std::optional<StartupFileInfo>(const std::filesystem::path& file, const std::string& extension)>;

// The folder's files with "enabled" unless the file switches itself off, then (for a folder that
// is not protected) the files of its disabled folder, switched off. Only files count (links
// followed) whose name is not empty and does not begin with "."; a folder that cannot be listed
// gives nothing and unreadable entries are skipped.
std::vector<StartupItem> list_startup_folder(const StartupFolder& folder, const DescribeStartupFile& describe);

// Moves the file named by `id` into its folder's disabled folder (enabled false) or back (true),
// replacing a file of the same name at the target. Only a file directly inside a folder that is
// not protected, or directly inside that folder's disabled folder, can be switched; any other id
// fails with the outside-scope error. Switching an item into the state it has succeeds without
// change; `keeps_itself_off` tells which files are already off wherever they lie.
Expected<void, TaskError> switch_startup_file(
    const std::vector<StartupFolder>& folders, std::string_view id, bool enabled,
    const std::function<bool(const std::filesystem::path&)>& keeps_itself_off = {});

}  // namespace dw
