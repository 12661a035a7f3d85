# Checks that the launcher opens outside files only through src/platform/file_io.h:
#   cmake -DSOURCE_DIR=<checkout> -P tests/layout/check_file_streams.cmake
# The C++ file streams and the C library's fopen wait forever on a named pipe, never end on a device
# and throw from the middle of a read on a folder, and nothing in them refuses a link. Outside
# src/platform/ no source may use them; the platform layer itself opens files with the system's own
# calls. A use that has to stay goes into `allowed` below with the reason beside it.

cmake_minimum_required(VERSION 3.25)

# Entries: "folder/file.cpp" (relative to src/). None today.
set(allowed)

set(stream_uses
    "#include <fstream>"
    "std::(basic_)?(i|o)?fstream"
    "std::(basic_)?filebuf"
    "(^|[^A-Za-z0-9_])(_w|f|fr)?(fopen|freopen|fdopen)(_s)?[ \t]*\\(")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/src/*.h.in")
set(faults)
set(users)
foreach(source ${sources})
  if(source MATCHES "^platform/")
    continue()
  endif()
  # One list item per line: the characters CMake's lists give a meaning (";" and brackets) are
  # replaced first.
  file(READ "${SOURCE_DIR}/src/${source}" text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//")
      continue()  # a comment may name them
    endif()
    foreach(use ${stream_uses})
      if(line MATCHES "${use}")
        list(APPEND users "${source}")
        if(NOT source IN_LIST allowed)
          string(STRIP "${line}" shown)
          list(APPEND faults "src/${source}:${number}: ${shown}")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

# An allowance that nothing uses any more goes, so the list stays the list of real exceptions.
foreach(entry ${allowed})
  if(NOT entry IN_LIST users)
    list(APPEND faults "src/${entry} is allowed a file stream but uses none: take it off the list")
  endif()
endforeach()

list(LENGTH sources count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Files opened outside src/platform/file_io.h's InputFile and OutputFile:\n  ${text}")
endif()
message(STATUS "${count} source files: outside src/platform/ no file stream and no fopen.")
