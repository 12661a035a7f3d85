# The launcher's window: Dear ImGui (Debian's libimgui-dev 1.86) with its SDL2 and OpenGL 3
# backends, OpenGL, stb_image, and the pictures and font held in the executable's read-only data.

# libGL itself (libgl1, which SDL loads anyway) rather than GLVND's libOpenGL.
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)
# A build that cannot use Debian's libraries (the Windows cross build) names an unpacked imgui
# source package instead; it is compiled with stb_image and sets the same variables.
set(VANTREL_IMGUI_SOURCE_DIR "" CACHE PATH "Unpacked imgui 1.86 sources to build instead of libimgui-dev")
if(VANTREL_IMGUI_SOURCE_DIR)
include(${CMAKE_SOURCE_DIR}/cmake/imgui_from_source.cmake)
else()
find_path(VANTREL_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(VANTREL_IMGUI_LIBRARY NAMES imgui REQUIRED)
find_path(VANTREL_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
# Static, so that the launcher needs no stb library at run time.
find_library(VANTREL_STB_LIBRARY NAMES libstb.a stb REQUIRED)

# Debian ships the backends as example sources; they are compiled into the library as they come,
# so our warning flags stay off for them.
set(VANTREL_IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends
    CACHE PATH "Folder holding imgui_impl_sdl.cpp and imgui_impl_opengl3.cpp")
set(VANTREL_IMGUI_BACKEND_SOURCES
    ${VANTREL_IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp
    ${VANTREL_IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.cpp)
set_source_files_properties(${VANTREL_IMGUI_BACKEND_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")
# ImGui 1.86's OpenGL loader (imgui_impl_opengl3_loader.h) fills its 54 function pointers through an
# array declared with 53 slots; the 54th lands inside the same union, on the last named pointer. The
# sanitizer builds compile that one file without the array bounds check so that this known write in
# Debian's sources does not end every window test; everything else in it stays checked.
if(VANTREL_SANITIZE STREQUAL "address")
  set_property(SOURCE ${VANTREL_IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.cpp APPEND PROPERTY COMPILE_OPTIONS
               -fno-sanitize=bounds)
endif()
target_sources(vantrel PRIVATE ${VANTREL_IMGUI_BACKEND_SOURCES})
endif()

# The interface font comes from a Debian font package (SIL Open Font License).
set(VANTREL_INTERFACE_FONT /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf
    CACHE FILEPATH "TrueType font of the launcher's interface")

# Every embedded file becomes a byte array in a generated source file.
set(VANTREL_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/ui/embedded_resources.cpp)
set(VANTREL_EMBEDDED_FILES
    bannerPng ${CMAKE_SOURCE_DIR}/resources/banner.png
    windowIconPng ${CMAKE_SOURCE_DIR}/resources/window_icon.png
    interfaceFont ${VANTREL_INTERFACE_FONT})
set(VANTREL_EMBEDDED_DEPENDS)
foreach(item ${VANTREL_EMBEDDED_FILES})
  if(IS_ABSOLUTE ${item})
    list(APPEND VANTREL_EMBEDDED_DEPENDS ${item})
  endif()
endforeach()
string(REPLACE ";" "|" VANTREL_EMBEDDED_ARGUMENT "${VANTREL_EMBEDDED_FILES}")
add_custom_command(
  OUTPUT ${VANTREL_EMBEDDED_SOURCE}
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${VANTREL_EMBEDDED_SOURCE}" "-DFILES=${VANTREL_EMBEDDED_ARGUMENT}"
          -P ${CMAKE_SOURCE_DIR}/src/ui/embed_files.cmake
  DEPENDS ${VANTREL_EMBEDDED_DEPENDS} ${CMAKE_SOURCE_DIR}/src/ui/embed_files.cmake
  COMMENT "Embedding the banner, the window icon and the interface font"
  VERBATIM)
target_sources(vantrel PRIVATE ${VANTREL_EMBEDDED_SOURCE})

target_include_directories(vantrel PUBLIC ${VANTREL_IMGUI_INCLUDE_DIR} ${VANTREL_STB_INCLUDE_DIR})
target_include_directories(vantrel PRIVATE ${VANTREL_IMGUI_INCLUDE_DIR}/backends)
target_link_libraries(vantrel PUBLIC ${VANTREL_IMGUI_LIBRARY} ${VANTREL_STB_LIBRARY} OpenGL::GL ${CMAKE_DL_LIBS})
