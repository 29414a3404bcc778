/*
 * Asks the C runtime heap to hand unused memory back to the system.
 */
#include "duplicates/memory_release.hpp"

#include <malloc.h>

namespace dw::engine {

void hand_back_free_memory() { ::_heapmin(); }

}  // namespace dw::engine
