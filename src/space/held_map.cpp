#include "space/held_map.hpp"

#include "duplicates/memory_release.hpp"

namespace dw::space {

// A million-file map frees tens of megabytes that the allocator would otherwise keep.
HeldMap::HandBack::~HandBack() { engine::hand_back_free_memory(); }

}  // namespace dw::space
