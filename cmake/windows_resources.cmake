# Resources of the programs' .exe files: version information from the project's version, an
# application manifest, and the icon, drawn once at build time by make_icon.py.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(STANDCHECK_ICON ${CMAKE_BINARY_DIR}/resources/standcheck.ico)
add_custom_command(
  OUTPUT ${STANDCHECK_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${STANDCHECK_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py
  COMMENT "Drawing the icon")

# Gives `target` (its .exe named after it) the icon, a manifest and version information
# whose descriptions, in Japanese and in English, tell the writer which program it is.
function(standcheck_windows_resources target description_ja description_en)
  set(PROGRAM_NAME ${target})
  set(PROGRAM_DESCRIPTION_JA "${description_ja}")
  set(PROGRAM_DESCRIPTION_EN "${description_en}")
  set(folder ${CMAKE_BINARY_DIR}/resources/${target})
  set(STANDCHECK_MANIFEST ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/standcheck.manifest.in ${STANDCHECK_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/standcheck.rc.in ${folder}/${target}.rc @ONLY)
  set_source_files_properties(${folder}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${STANDCHECK_ICON};${STANDCHECK_MANIFEST}")
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
endfunction()
