/*
 * Reads and clears Task Manager's per-entry marks. marks_switched_off holds the rule alone.
 * ApprovedMarks opens one place's key once, in the 64-bit view, and answers per entry name.
 * clear_switched_off_mark opens that same key for writing and rewrites a mark only when it
 * switches its entry off.
 */
#include "systools/windows/startup_approved.hpp"

namespace dw {

bool marks_switched_off(const RegistryValue& mark) {
    if (mark.type != static_cast<std::uint32_t>(RegistryType::Binary) || mark.data.empty()) return false;
    // Only the lowest bit of the first byte counts: 3 and 1 mean off, 2 and 0 mean on, and later
    // bytes are ignored.
    return (mark.data[0] & 1) != 0;
}

// Task Manager is a 64-bit program: its marks, the 32-bit entries' ones included, live in the
// 64-bit view of the machine's software.
ApprovedMarks::ApprovedMarks(Registry* registry, const ApprovedPlace& place) {
    if (!registry) return;
    if (auto key = registry->open_key(place.hive, place.key, RegistryAccess::Read, RegistryView::Force64))
        key_ = std::move(*key);
}

bool ApprovedMarks::switched_off(std::u16string_view entry_name) const {
    if (!key_) return false;
    auto mark = key_->query_value(entry_name);
    return mark && marks_switched_off(*mark);
}

Expected<void, RegistryError> clear_switched_off_mark(Registry& registry, const ApprovedPlace& place,
                                                      std::u16string_view entry_name) {
    auto key = registry.open_key(place.hive, place.key, RegistryAccess::Read | RegistryAccess::SetValue,
                                 RegistryView::Force64);
    if (!key) {
        // With no marks key, nothing is marked off, so there is nothing to clear.
        if (key.error().status == RegistryStatus::NotFound) return {};
        return fail(std::move(key).error());
    }
    auto mark = (*key)->query_value(entry_name);
    // A failed query counts as no mark: success without a write.
    if (!mark || !marks_switched_off(*mark)) return {};
    return (*key)->set_binary(entry_name, kSwitchedOnMark);
}

}  // namespace dw
