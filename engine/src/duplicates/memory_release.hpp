// Handing memory the process no longer uses back to the system.
#pragma once

namespace dw::engine {

// Returns the free pages of the allocator's heaps to the system. A search of a million files
// frees hundreds of megabytes that the allocator would otherwise keep for the process's life.
void hand_back_free_memory();

}  // namespace dw::engine
