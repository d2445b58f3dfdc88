# The zip that writers get: standcheck-<version>-win32.zip, one folder holding
# standcheck.exe, a sample list.txt (Shift-JIS, CR LF) and the usage text 使い方.txt
# (UTF-8 with a byte-order mark, so that Notepad shows it right).
install(FILES ${PROJECT_SOURCE_DIR}/examples/list.txt ${PROJECT_SOURCE_DIR}/dist/使い方.txt
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME standcheck)
set(CPACK_PACKAGE_FILE_NAME standcheck-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
