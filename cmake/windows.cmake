# The Windows build (the windows preset, cmake/mingw-w64.cmake): its programs run under Wine, and
# the zip a Windows player unpacks.
#
# Every program the build or ctest runs (the icon embedder, test discovery, the tests) goes
# through wine-run, a wrapper made here: Debian's 64-bit Wine, quiet, in a prefix of this build
# tree's own (never ~/.wine), without the offers to install Wine's .NET and browser and without
# menu entries of its programs in the home folder.
set(MOLDRAKE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(MOLDRAKE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
file(CONFIGURE OUTPUT ${MOLDRAKE_WINE_RUN} CONTENT [[#!/bin/sh
# Made by cmake/windows.cmake: runs a Windows program under Wine in this build's prefix.
WINEPREFIX=@MOLDRAKE_WINEPREFIX@ WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  exec /usr/lib/wine/wine64 "$@"
]] @ONLY)
file(CHMOD ${MOLDRAKE_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOLDRAKE_WINE_RUN})

# The zip: the two programs (stripped), the data files, the license and the player's README.
function(moldrake_windows_zip)
  set(name moldrake-${PROJECT_VERSION}-windows-x86_64)
  set(stage ${CMAKE_BINARY_DIR}/zip/${name})
  set(zip ${CMAKE_BINARY_DIR}/${name}.zip)
  set(data ${CMAKE_SOURCE_DIR}/data/BLOCKS.PIC ${CMAKE_SOURCE_DIR}/data/SCREEN.PIC
    ${CMAKE_SOURCE_DIR}/data/FONT.DAT ${CMAKE_SOURCE_DIR}/data/INSTRUCT.PIC)
  set(readme ${CMAKE_SOURCE_DIR}/dist/windows/README.txt)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_STRIP} -o ${stage}/moldrake.exe $<TARGET_FILE:moldrake>
    COMMAND ${CMAKE_STRIP} -o ${stage}/moldrake-sim.exe $<TARGET_FILE:moldrake-sim>
    COMMAND ${CMAKE_COMMAND} -E copy ${data} ${stage}/
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
      ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
    DEPENDS moldrake moldrake-sim ${data} ${readme} ${CMAKE_SOURCE_DIR}/LICENSE
    COMMENT "Packing ${name}.zip")
  add_custom_target(windows-zip ALL DEPENDS ${zip})
endfunction()
