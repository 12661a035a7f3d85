# Checks that the sources' dependencies run one way, as the README's Layout draws them:
#   cmake -DSOURCE_DIR=<checkout> -P tests/layout/check_includes.cmake
# Each folder of src/ may include the project's headers of the folders listed for it below, and
# nothing else of the project's. The SDL-free contracts of src/ui/ through which the flows talk to
# any window sit below the logic folders: they include only each other. Outside src/platform/ no
# file includes an operating-system header, and outside src/ui/ none includes SDL, ImGui or GL
# (the platform's message box on Linux is SDL's).

cmake_minimum_required(VERSION 3.25)

set(contracts ui/installer_ui.h ui/question_box.h ui/hub.h ui/hub_types.h)
set(allowed_common common)
set(allowed_platform common platform)
set(allowed_disc common platform disc)
set(allowed_online common platform online)
set(allowed_settings common platform settings)
set(allowed_manage common platform manage contracts)
set(allowed_install common platform disc manage install contracts)
set(allowed_steam common platform steam contracts)
set(allowed_update common platform disc install manage settings update contracts)
set(allowed_ui common platform disc install manage online settings steam update ui)
set(allowed_core common platform disc install manage online settings steam update ui core)

set(system_headers "windows\\.h|unistd\\.h|fcntl\\.h|sys/|dirent\\.h|signal\\.h|pthread\\.h|shlobj\\.h|shellapi\\.h|winsock|iphlpapi|netinet/|arpa/|ifaddrs\\.h|pwd\\.h")
set(window_headers "SDL|imgui|GL/|GLES|SDL_opengl")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(source IN_LIST contracts)
    set(allowed contract-only)
  else()
    set(allowed ${allowed_${folder}})
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" lines REGEX "^#include ")
  foreach(line ${lines})
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" target "${included}")
      if(NOT included MATCHES "/" OR NOT EXISTS "${SOURCE_DIR}/src/${included}")
        continue()  # generated or third-party headers
      endif()
      if(allowed STREQUAL "contract-only")
        if(NOT included IN_LIST contracts)
          list(APPEND faults "src/${source} includes ${included}: the window contracts include only each other")
        endif()
      elseif(NOT target IN_LIST allowed AND NOT (included IN_LIST contracts AND "contracts" IN_LIST allowed))
        list(APPEND faults "src/${source} includes ${included}, which src/${folder}/ may not")
      endif()
    elseif(line MATCHES "^#include <([^>]+)>")
      set(included "${CMAKE_MATCH_1}")
      if(NOT folder STREQUAL "platform" AND included MATCHES "^(${system_headers})")
        list(APPEND faults "src/${source} includes <${included}>, a system header outside src/platform/")
      endif()
      if(NOT folder STREQUAL "ui" AND NOT source STREQUAL "platform/posix/shell.cpp" AND included MATCHES "^(${window_headers})")
        list(APPEND faults "src/${source} includes <${included}> outside src/ui/")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Dependencies that run the wrong way:\n  ${text}")
endif()
message(STATUS "${count} source files: every dependency runs the way the Layout draws it.")
