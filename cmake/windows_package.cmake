# The zip that writers get: standcheck-<version>-win32.zip, one folder holding
# standcheck.exe, a sample list.txt and a sample script sample.txt (both Shift-JIS,
# CR LF), and the usage text readme.txt (Japanese, UTF-8 with a byte-order mark, so that
# Notepad shows it right), which names the project's version. Every name is ASCII: an
# extractor that ignores the zip's UTF-8 flag would show any other name garbled.
configure_file(${PROJECT_SOURCE_DIR}/dist/readme.txt.in ${CMAKE_BINARY_DIR}/dist/readme.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_SOURCE_DIR}/examples/list.txt ${CMAKE_BINARY_DIR}/dist/readme.txt
              ${PROJECT_SOURCE_DIR}/dist/sample.txt
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME standcheck)
set(CPACK_PACKAGE_FILE_NAME standcheck-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
