# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix): the -posix
# compilers, whose thread model has std::thread. Programs are linked statically, so they need no
# DLL beside them, and the programs built for the target (the tests, and GoogleTest's test
# discovery) run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_ASM_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The target's own files, and the libraries made from Debian's sources for it
# (scripts/windows-deps.sh); never the build machine's /usr.
set(DUSTWICK_WINDOWS_DEPS "" CACHE PATH "Prefix holding the libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${DUSTWICK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the target's .pc files only (the build's pkg_check_modules calls stay as they are).
if(DUSTWICK_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${DUSTWICK_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The caller sets WINEPREFIX, WINEDEBUG and a running wineserver (scripts/test-windows.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
