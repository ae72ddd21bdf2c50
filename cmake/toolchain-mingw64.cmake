# Cross-builds for 64-bit Windows with Debian's mingw-w64, in its posix thread
# model (whose standard library has std::thread and std::mutex), for example:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DBREVANTO_MODEL_ONLY=ON
# CTest runs the built programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BREVANTO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BREVANTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BREVANTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BREVANTO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BREVANTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libstdc++, libgcc, winpthread) is linked in, so a
# built program runs without DLLs copied beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian installs the 64-bit loader outside PATH; the wrapper in PATH looks for
# the 32-bit one first and warns when it is missing.
find_program(BREVANTO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(BREVANTO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVANTO_WINE})
else()
    message(WARNING "wine64 not found: the tests build but CTest cannot run them here")
endif()
