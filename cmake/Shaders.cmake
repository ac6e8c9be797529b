# GLSL 4.50 shaders compiled to SPIR-V with glslc at build time.
#
#   tamsel_add_shaders(<target> <file>...)
#
# Each file (e.g. shaders/blit.vert, relative to the calling folder) becomes
# <build>/<target>_spirv/shaders/<file name>.spv.inc: the SPIR-V words as a
# comma-separated list, added to the target's private include path, so C++ code
# embeds it with
#   static const uint32_t kBlitVert[] = {
#   #include "shaders/blit.vert.spv.inc"
#   };
# The stage comes from the file extension (.vert, .frag, ...). #include between
# shaders is tracked through glslc's dependency files. A shader that does not
# compile, or compiles with a warning, fails the build.

if(NOT Vulkan_GLSLC_EXECUTABLE)
  find_program(Vulkan_GLSLC_EXECUTABLE glslc)
endif()
if(NOT Vulkan_GLSLC_EXECUTABLE)
  message(FATAL_ERROR "glslc not found: install the Debian package glslc (scripts/deps.sh does).")
endif()

function(tamsel_add_shaders target)
  set(out_root "${CMAKE_CURRENT_BINARY_DIR}/${target}_spirv")
  set(out_dir "${out_root}/shaders")
  file(MAKE_DIRECTORY "${out_dir}")
  set(outputs)
  foreach(src ${ARGN})
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${abs}" NAME)
    get_filename_component(dir "${abs}" DIRECTORY)
    set(out "${out_dir}/${name}.spv.inc")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND "${Vulkan_GLSLC_EXECUTABLE}" -std=450 --target-env=vulkan1.3 -O -Werror
              -I "${dir}" -mfmt=num -MD -MF "${out}.d" -o "${out}" "${abs}"
      DEPENDS "${abs}"
      DEPFILE "${out}.d"
      COMMENT "glslc ${name}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PRIVATE "${out_root}")
endfunction()
