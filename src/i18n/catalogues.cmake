# Compiles the catalogue texts into tamsel_i18n and generates the key header
# (i18n/keys.h) from the English catalogue. Included from src/CMakeLists.txt
# right after the i18n area is declared.

set(_i18n_dir ${CMAKE_CURRENT_SOURCE_DIR}/i18n)
set(_i18n_gen ${CMAKE_CURRENT_BINARY_DIR}/i18n_generated)
file(MAKE_DIRECTORY ${_i18n_gen}/i18n)

# Host tool; it shares the parser with the library so the key header sees the
# catalogue exactly as the program does.
add_executable(tamsel_i18n_embed ${_i18n_dir}/tools/embed_catalogues.cpp ${_i18n_dir}/catalogue.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/common/utf.cpp)
target_include_directories(tamsel_i18n_embed PRIVATE ${PROJECT_SOURCE_DIR}/src)

# Re-run configuration when a catalogue file appears or disappears, so a
# language that lands later is picked up without a manual re-configure.
file(GLOB _i18n_present CONFIGURE_DEPENDS ${_i18n_dir}/catalogues/*.txt)

set(_i18n_args)
set(_i18n_deps)
foreach(tag en-US de ja fr es)
  set(path ${_i18n_dir}/catalogues/${tag}.txt)
  list(APPEND _i18n_args "${tag}=${path}")
  if(EXISTS ${path})
    list(APPEND _i18n_deps ${path})
  endif()
endforeach()

add_custom_command(
  OUTPUT ${_i18n_gen}/builtin_catalogues.cpp
  COMMAND tamsel_i18n_embed sources ${_i18n_gen}/builtin_catalogues.cpp ${_i18n_args}
  DEPENDS tamsel_i18n_embed ${_i18n_deps}
  COMMENT "Embedding the i18n catalogues"
  VERBATIM)

add_custom_command(
  OUTPUT ${_i18n_gen}/i18n/keys.h
  COMMAND tamsel_i18n_embed keys ${_i18n_gen}/i18n/keys.h ${_i18n_dir}/catalogues/en-US.txt
  DEPENDS tamsel_i18n_embed ${_i18n_dir}/catalogues/en-US.txt
  COMMENT "Generating i18n/keys.h from the English catalogue"
  VERBATIM)

target_sources(tamsel_i18n PRIVATE ${_i18n_gen}/builtin_catalogues.cpp ${_i18n_gen}/i18n/keys.h)
target_include_directories(tamsel_i18n PUBLIC ${_i18n_gen})
add_custom_target(tamsel_i18n_generated DEPENDS ${_i18n_gen}/i18n/keys.h ${_i18n_gen}/builtin_catalogues.cpp)
add_dependencies(tamsel_i18n tamsel_i18n_generated)
