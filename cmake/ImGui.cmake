# Dear ImGui 1.86, compiled from Debian's source package with our own
# configuration header (32-bit ImWchar). scripts/deps.sh unpacks the sources into
# the build tree; nothing of ImGui is committed.
#
# Defines the static library tamsel_imgui. Its IMGUI_USER_CONFIG definition is
# public so every translation unit that includes imgui.h sees the same types.

set(TAMSEL_IMGUI_DIR "${PROJECT_SOURCE_DIR}/build/third_party/imgui"
    CACHE PATH "Unpacked Dear ImGui 1.86 sources (filled by scripts/deps.sh)")

set(_tamsel_imgui_sources imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp)
foreach(f imgui.h ${_tamsel_imgui_sources})
  if(NOT EXISTS "${TAMSEL_IMGUI_DIR}/${f}")
    message(FATAL_ERROR
      "Dear ImGui sources not found: ${TAMSEL_IMGUI_DIR}/${f} is missing.\n"
      "Run scripts/deps.sh to unpack them into the build tree, then configure again.")
  endif()
endforeach()

file(STRINGS "${TAMSEL_IMGUI_DIR}/imgui.h" _tamsel_imgui_version_line
     REGEX "^#define IMGUI_VERSION +\"")
if(NOT _tamsel_imgui_version_line MATCHES "\"1\\.86")
  message(FATAL_ERROR
    "Dear ImGui in ${TAMSEL_IMGUI_DIR} is not version 1.86 (${_tamsel_imgui_version_line}).\n"
    "Remove that folder and run scripts/deps.sh again.")
endif()

list(TRANSFORM _tamsel_imgui_sources PREPEND "${TAMSEL_IMGUI_DIR}/")
# Glyphs are rasterised by FreeType (the font builder of the same source package).
find_package(Freetype REQUIRED)
list(APPEND _tamsel_imgui_sources "${TAMSEL_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp")
add_library(tamsel_imgui STATIC ${_tamsel_imgui_sources})
target_link_libraries(tamsel_imgui PUBLIC Freetype::Freetype)
# The sources are not ours: their warnings are silenced for this target only.
target_compile_options(tamsel_imgui PRIVATE -w)
# SYSTEM keeps ImGui's headers from raising warnings in our own files.
target_include_directories(tamsel_imgui SYSTEM PUBLIC "${TAMSEL_IMGUI_DIR}")
target_include_directories(tamsel_imgui PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_definitions(tamsel_imgui PUBLIC IMGUI_USER_CONFIG="ui/imconfig_tamsel.h")
