# Cross-builds for 64-bit Windows with Debian's mingw-w64, in its posix thread
# model (whose standard library has std::thread and std::mutex), for example:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DBREVANTO_MODEL_ONLY=ON
# or the whole program against a Qt for Windows (scripts/windows-qt builds one):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DBREVANTO_WINDOWS_QT="$(scripts/windows-qt)"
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

# A Qt built for Windows is searched like the compiler's own libraries; its code
# generators (moc, rcc, uic) are the machine's, of the same version.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BREVANTO_WINDOWS_QT)
if(BREVANTO_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${BREVANTO_WINDOWS_QT})
    list(APPEND CMAKE_PREFIX_PATH ${BREVANTO_WINDOWS_QT})
    set(QT_HOST_PATH /usr)
    execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE BREVANTO_HOST_MULTIARCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${BREVANTO_HOST_MULTIARCH}/cmake)
endif()

# The compiler's runtime (libstdc++, libgcc, winpthread) is linked into every
# program and DLL (Qt's too), so only Qt's own DLLs go beside a program.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Debian installs the 64-bit loader outside PATH; the wrapper in PATH looks for
# the 32-bit one first and warns when it is missing.
find_program(BREVANTO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(BREVANTO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVANTO_WINE})
else()
    message(WARNING "wine64 not found: the tests build but CTest cannot run them here")
endif()
