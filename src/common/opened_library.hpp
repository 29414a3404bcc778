// Shared libraries opened on first use instead of linked (POSIX only). A linked library is mapped,
// relocated and initialised, with its whole dependency tree, at every start of every program; one
// opened here costs nothing until a feature needs it, and its absence is that feature's error
// instead of a program that does not start.
//
//   OpenedLibrary      an opened library, or why it could not be opened; never closed
//   open_library       opens a library by its file name (its soname)
//   resolve            one function of an opened library, into a typed pointer
#pragma once

#include <dlfcn.h>

#include <string>

namespace dw {

struct OpenedLibrary {
    void* handle = nullptr;
    std::string error;  // the loader's words when `handle` is null
};

// RTLD_LOCAL keeps the library's symbols out of the global scope, where they could satisfy lookups
// of libraries loaded later. The handle is never closed: types a library registers and objects it
// handed out keep pointing into it.
inline OpenedLibrary open_library(const char* soname) {
    OpenedLibrary opened;
    opened.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!opened.handle) {
        const char* why = dlerror();
        opened.error = why ? why : std::string(soname) + ": cannot be opened";
    }
    return opened;
}

// True when `name` was found; `slot` then points to it.
template <typename Function>
bool resolve(void* handle, const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(dlsym(handle, name));
    return slot != nullptr;
}

}  // namespace dw
