# Resources of standcheck.exe: version information from the project's version, an
# application manifest, and the icon, drawn at build time by make_icon.py.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(STANDCHECK_ICON ${CMAKE_BINARY_DIR}/resources/standcheck.ico)
set(STANDCHECK_MANIFEST ${CMAKE_BINARY_DIR}/resources/standcheck.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/standcheck.manifest.in ${STANDCHECK_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/standcheck.rc.in
               ${CMAKE_BINARY_DIR}/resources/standcheck.rc @ONLY)

add_custom_command(
  OUTPUT ${STANDCHECK_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${STANDCHECK_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py
  COMMENT "Drawing the icon")
set_source_files_properties(${CMAKE_BINARY_DIR}/resources/standcheck.rc PROPERTIES
                            OBJECT_DEPENDS "${STANDCHECK_ICON};${STANDCHECK_MANIFEST}")
target_sources(standcheck PRIVATE ${CMAKE_BINARY_DIR}/resources/standcheck.rc)
