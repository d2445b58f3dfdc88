# Running the Windows build's tests under wine: a wrapper used as the cross-compiling
# emulator, a wine prefix and a ja_JP.UTF-8 locale, both inside the build tree.
if(NOT CMAKE_CROSSCOMPILING OR DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  return()
endif()

find_program(STANDCHECK_WINE wine)
find_program(STANDCHECK_LOCALEDEF localedef)
find_program(STANDCHECK_FLOCK flock)
if(NOT STANDCHECK_WINE OR NOT STANDCHECK_LOCALEDEF OR NOT STANDCHECK_FLOCK)
  message(FATAL_ERROR "The Windows tests need wine, localedef and flock "
                      "(Debian: wine wine32:i386 locales util-linux).")
endif()

set(STANDCHECK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(STANDCHECK_LOCPATH ${CMAKE_BINARY_DIR}/locale)

# Generated here so that the system's locales stay untouched.
if(NOT EXISTS ${STANDCHECK_LOCPATH}/ja_JP.UTF-8/LC_CTYPE)
  file(MAKE_DIRECTORY ${STANDCHECK_LOCPATH})
  execute_process(
    COMMAND ${STANDCHECK_LOCALEDEF} -i ja_JP -f UTF-8 ${STANDCHECK_LOCPATH}/ja_JP.UTF-8
    RESULT_VARIABLE localedef_result OUTPUT_QUIET)
  if(NOT EXISTS ${STANDCHECK_LOCPATH}/ja_JP.UTF-8/LC_CTYPE)
    message(FATAL_ERROR "localedef could not build ja_JP.UTF-8 (${localedef_result}); "
                        "it needs Debian's locales package.")
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_emulator.sh.in
               ${CMAKE_BINARY_DIR}/wine-emulator @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-emulator)

# A new prefix says so on standard error once; create it now, before any test looks at
# what the tool writes there.
if(NOT EXISTS ${STANDCHECK_WINEPREFIX}/system.reg)
  message(STATUS "Creating the wine prefix ${STANDCHECK_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit
                  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
endif()
