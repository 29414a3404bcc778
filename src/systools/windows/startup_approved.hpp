// Task Manager's own switch for startup entries. It never moves an entry: beside the Run keys and
// the Startup folder it keeps a mark per entry (a REG_BINARY value of the entry's name, its first
// byte odd when the entry is switched off, then when that happened). Windows skips an entry so
// marked at login, so what Dustwick lists and switches has to read and honour the mark too.
//
//   ApprovedPlace                 where the marks of one place's entries are kept
//   kApproved…                    the places: user Run, machine Run (64-bit and 32-bit), Startup folder
//   marks_switched_off            whether a mark switches its entry off (the rule alone)
//   kSwitchedOnMark               the mark Task Manager writes when it switches an entry on
//   ApprovedMarks                 one place's marks, read once and asked per entry
//   clear_switched_off_mark       turns a switched-off mark into a switched-on one
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/registry.hpp"

namespace dw {

struct ApprovedPlace {
    RegistryHive hive;
    std::u16string_view key;
};

inline constexpr ApprovedPlace kApprovedUserRun{
    RegistryHive::CurrentUser, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"};
inline constexpr ApprovedPlace kApprovedMachineRun{
    RegistryHive::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"};
// The marks of the 32-bit programs' machine Run key (under WOW6432Node).
inline constexpr ApprovedPlace kApprovedMachineRun32{
    RegistryHive::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32"};
// The user's Startup folder; an entry's mark is named after the file ("App.lnk").
inline constexpr ApprovedPlace kApprovedStartupFolder{
    RegistryHive::CurrentUser,
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder"};

// A REG_BINARY whose first byte is odd (3 as Task Manager writes it). An empty value or one of
// another type switches nothing off, as no mark at all does.
bool marks_switched_off(const RegistryValue& mark);

// Switched on, no time recorded: 2 then eleven zero bytes.
inline const std::vector<std::uint8_t> kSwitchedOnMark = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class ApprovedMarks {
public:
    // A place that cannot be read switches nothing off.
    ApprovedMarks(Registry* registry, const ApprovedPlace& place);
    bool switched_off(std::u16string_view entry_name) const;

private:
    std::unique_ptr<RegistryKey> key_;
};

// Writes kSwitchedOnMark over the entry's mark when that mark switches it off; succeeds without a
// change when there is no such mark (or no place for marks at all).
Expected<void, RegistryError> clear_switched_off_mark(Registry& registry, const ApprovedPlace& place,
                                                      std::u16string_view entry_name);

}  // namespace dw
