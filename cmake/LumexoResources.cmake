# Resources compiled into a module.
#
#   lumexo_add_resources(TARGET <target> MANIFEST <file>)
#
# embeds every resource the manifest lists into <target> (a shared library or an executable),
# where FindResource / FindResourceData find it at run time and ReadResourceFromFile finds it
# in the built file. The manifest lists one resource per line,
#
#   <type> <name> <file>
#
# with <type> "#<number>", RT_BITMAP, RT_HTML, RT_RCDATA ... or a word, <name> "#<number>" or a
# word, and <file> relative to the manifest's folder; "//" starts a comment line. See
# platform/system/tool/resource_compiler_main.cpp. File names may not hold ";".
#
# The build runs lumexo-rc, which writes the table and a small C file that carries it into the
# target as an ELF note (section "lumexo_rsrc"). The table is rebuilt when the manifest or any
# listed file changes; a changed manifest also re-runs the configuration to follow new files.
function(lumexo_add_resources)
  cmake_parse_arguments(ARG "" "TARGET;MANIFEST" "" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_MANIFEST)
    message(FATAL_ERROR "lumexo_add_resources: TARGET and MANIFEST are required")
  endif()
  get_filename_component(manifest "${ARG_MANIFEST}" ABSOLUTE)
  get_filename_component(manifestDir "${manifest}" DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")

  set(inputs "")
  file(STRINGS "${manifest}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*$" OR line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+(.*[^ \t\r])[ \t\r]*$")
      message(FATAL_ERROR "${manifest}: expected <type> <name> <file>: ${line}")
    endif()
    set(file "${CMAKE_MATCH_1}")
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${manifestDir}/${file}")
    endif()
    list(APPEND inputs "${file}")
  endforeach()

  set(outDir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources")
  set(blob "${outDir}/resources.bin")
  set(source "${outDir}/resources.c")
  add_custom_command(
    OUTPUT "${blob}" "${source}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outDir}"
    COMMAND lumexo-rc "${manifest}" "${blob}" "${source}"
    DEPENDS lumexo-rc "${manifest}" ${inputs}
    COMMENT "Embedding the resources of ${ARG_TARGET}"
    VERBATIM)
  # .incbin reads the table while assembling, which the compiler's own dependency scan does
  # not see.
  set_source_files_properties("${source}" PROPERTIES GENERATED TRUE OBJECT_DEPENDS "${blob}")
  target_sources(${ARG_TARGET} PRIVATE "${source}")
endfunction()
