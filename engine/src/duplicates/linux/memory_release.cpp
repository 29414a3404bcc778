/*
 * Trims glibc's heap back to the system; elsewhere does nothing.
 */
#include "duplicates/memory_release.hpp"

#include <malloc.h>

namespace dw::engine {

void hand_back_free_memory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace dw::engine
