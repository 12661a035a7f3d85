# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
# Libraries built for the target (SDL2, Dear ImGui) live in VANTREL_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_TRIPLE}-windres)

# The prefix comes from the command line or the environment; try-compile projects see it through
# the environment only, so it is passed on there.
if(NOT VANTREL_WINDOWS_PREFIX AND DEFINED ENV{VANTREL_WINDOWS_PREFIX})
  set(VANTREL_WINDOWS_PREFIX $ENV{VANTREL_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLE} ${VANTREL_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${VANTREL_WINDOWS_PREFIX})
# Libraries, headers and packages come from the target's folders only; programs (wine, cmake's
# helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the test programs through Wine (scripts/wine-run.sh starts a program
# again when Wine failed to start it at all).
get_filename_component(VANTREL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE_RUN})
