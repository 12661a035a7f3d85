# The ctest labels of the suites: `unit` and `e2e` by test program, `window` for the tests that open
# a window (they need a display), and `threaded` for the tests of the code that runs threads, which
# the ThreadSanitizer build runs (scripts/sanitize.sh thread). Both are found in the sources when
# the build is configured, so that a new test file is labelled without anyone remembering to:
#   threaded  a test file that includes a header of the threaded code: the files of the logic
#             folders that start threads, and every header there whose file includes one of those
#             (the install's extraction runs its read-back thread, so its callers count too);
#             and the end-to-end files in VANTREL_THREADED_PACKAGE_TESTS, which drive the package's
#             threaded work (a Move's worker) through the launcher rather than through a header;
#   window    a test file whose fixture opens the launcher's window (HubTest) or that asks for the
#             test display (missingWindowDisplay).
# Labels go by suite: every suite a file defines gets the file's labels.

set(VANTREL_THREADED_PACKAGE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/move_install_e2e_test.cpp)

# The headers ("folder/name.h") of the threaded code, into `out`.
function(vantrel_threaded_headers out)
  set(files)
  foreach(folder disc install settings online steam update manage)
    file(GLOB found ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  # The labels follow the sources: an edit of one of them configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(threaded)
  foreach(file ${files})
    file(READ ${file} text)
    if(text MATCHES "std::(thread|jthread|async)")
      get_filename_component(folder ${file} DIRECTORY)
      get_filename_component(folder ${folder} NAME)
      get_filename_component(name ${file} NAME_WE)
      list(APPEND threaded "${folder}/${name}.h")
    endif()
  endforeach()
  # What includes threaded code is threaded too, until nothing more joins.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(file ${files})
      get_filename_component(folder ${file} DIRECTORY)
      get_filename_component(folder ${folder} NAME)
      get_filename_component(name ${file} NAME_WE)
      set(header "${folder}/${name}.h")
      if(header IN_LIST threaded)
        continue()
      endif()
      file(STRINGS ${file} includes REGEX "^#include \"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
        if(included IN_LIST threaded)
          list(APPEND threaded ${header})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES threaded)
  set(${out} ${threaded} PARENT_SCOPE)
endfunction()

# The gtest filter patterns of the suites a test file defines ("Suite.*", and "*/Suite.*" for the
# instances of a parameterised one), appended to the list named `out`.
function(vantrel_suite_patterns file out)
  set(patterns ${${out}})
  file(STRINGS ${file} lines REGEX "^(TEST|TEST_F|TEST_P)\\(")
  foreach(line ${lines})
    string(REGEX REPLACE "^(TEST|TEST_F|TEST_P)\\( *([A-Za-z0-9_]+).*" "\\2" suite "${line}")
    list(APPEND patterns "${suite}.*")
    if(line MATCHES "^TEST_P")
      list(APPEND patterns "*/${suite}.*")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES patterns)
  set(${out} ${patterns} PARENT_SCOPE)
endfunction()

# Discovers the tests of `target`, built from `files`, with `kind` (unit or e2e) and the labels
# the rules above give. `excluded` is a gtest filter's negative part (the other system's tests).
function(vantrel_discover_labelled target kind files excluded timeout)
  vantrel_threaded_headers(threadedHeaders)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(threaded)
  set(window)
  foreach(file ${files})
    file(READ ${file} text)
    set(isThreaded FALSE)
    if(file IN_LIST VANTREL_THREADED_PACKAGE_TESTS)
      set(isThreaded TRUE)
    else()
      string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
      foreach(include ${includes})
        string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${include}")
        if(included IN_LIST threadedHeaders)
          set(isThreaded TRUE)
          break()
        endif()
      endforeach()
    endif()
    if(isThreaded)
      vantrel_suite_patterns(${file} threaded)
    endif()
    if(text MATCHES "HubTest|missingWindowDisplay")
      vantrel_suite_patterns(${file} window)
    endif()
  endforeach()

  # Four groups, each discovered with its own filter; the last takes everything the others do not,
  # so that every test is listed exactly once.
  set(both)
  set(threadedOnly)
  foreach(pattern ${threaded})
    if(pattern IN_LIST window)
      list(APPEND both ${pattern})
    else()
      list(APPEND threadedOnly ${pattern})
    endif()
  endforeach()
  set(windowOnly)
  foreach(pattern ${window})
    if(NOT pattern IN_LIST threaded)
      list(APPEND windowOnly ${pattern})
    endif()
  endforeach()
  set(labelled ${threaded} ${window})
  list(REMOVE_DUPLICATES labelled)
  list(JOIN labelled ":" labelledFilter)

  # gtest_discover_tests writes a property's list element by element, so a test could not get two
  # labels through it: each group's tests are listed in a variable of their own, and a file that
  # ctest reads after the discovered tests gives them their labels.
  set(labelScript "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE ${labelScript} "# The labels of ${target}'s tests (tests/labels.cmake).\n")
  foreach(group both threadedOnly windowOnly rest)
    set(labels ${kind})
    if(group STREQUAL "both")
      list(APPEND labels threaded window)
    elseif(group STREQUAL "threadedOnly")
      list(APPEND labels threaded)
    elseif(group STREQUAL "windowOnly")
      list(APPEND labels window)
    endif()
    if(group STREQUAL "rest")
      set(positive "*")
      set(negative ${excluded} ${labelledFilter})
    else()
      if(NOT ${group})
        continue()
      endif()
      list(JOIN ${group} ":" positive)
      set(negative ${excluded})
    endif()
    list(FILTER negative EXCLUDE REGEX "^$")
    list(JOIN negative ":" negative)
    set(filter "${positive}")
    if(negative)
      set(filter "${filter}-${negative}")
    endif()
    gtest_discover_tests(${target} TEST_FILTER "${filter}" TEST_LIST ${target}_${group}_tests DISCOVERY_TIMEOUT 60
                         DISCOVERY_MODE ${VANTREL_DISCOVERY_MODE} PROPERTIES TIMEOUT ${timeout})
    file(APPEND ${labelScript}
         "foreach(test IN LISTS ${target}_${group}_tests)\n"
         "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
         "endforeach()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labelScript})
endfunction()
