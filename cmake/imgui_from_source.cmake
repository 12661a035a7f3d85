# Dear ImGui and stb_image compiled from source, for builds that cannot use Debian's libimgui-dev
# and libstb-dev libraries (the Windows cross build): VANTREL_IMGUI_SOURCE_DIR is an unpacked
# imgui source package (1.86), and stb's headers are found on the include path. Third-party code is
# built without our warning flags. Sets what src/ui/ui.cmake otherwise finds in Debian's packages:
# VANTREL_IMGUI_INCLUDE_DIR, VANTREL_IMGUI_LIBRARY, VANTREL_STB_INCLUDE_DIR, VANTREL_STB_LIBRARY.

set(VANTREL_IMGUI_INCLUDE_DIR ${VANTREL_IMGUI_SOURCE_DIR})
add_library(vantrel_imgui STATIC
  ${VANTREL_IMGUI_SOURCE_DIR}/imgui.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/imgui_demo.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/imgui_tables.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/imgui_widgets.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/backends/imgui_impl_sdl.cpp
  ${VANTREL_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(vantrel_imgui PUBLIC ${VANTREL_IMGUI_SOURCE_DIR} ${VANTREL_IMGUI_SOURCE_DIR}/backends)
target_link_libraries(vantrel_imgui PUBLIC SDL2::SDL2 OpenGL::GL)
target_compile_options(vantrel_imgui PRIVATE -w)

find_path(VANTREL_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
# The stb headers the project uses (the launcher reads PNG; the artwork tool writes PNG and draws
# text), with their implementations compiled once, as Debian's libstb.a holds them.
set(VANTREL_STB_SOURCE ${CMAKE_BINARY_DIR}/generated/ui/stb.c)
file(WRITE ${VANTREL_STB_SOURCE}.in [=[
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
]=])
configure_file(${VANTREL_STB_SOURCE}.in ${VANTREL_STB_SOURCE} COPYONLY)
add_library(vantrel_stb STATIC ${VANTREL_STB_SOURCE})
target_include_directories(vantrel_stb PUBLIC ${VANTREL_STB_INCLUDE_DIR})
target_compile_options(vantrel_stb PRIVATE -w)

set(VANTREL_IMGUI_LIBRARY vantrel_imgui)
set(VANTREL_STB_LIBRARY vantrel_stb)
