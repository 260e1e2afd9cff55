# Where an install puts the game, laid out as Debian's games are: the binaries in games/, their
# data in share/games/moldrake/, and the desktop's entry, metadata, icons and man pages.
include(GNUInstallDirs)

set(MOLDRAKE_APP_ID io.github.moldrake.MolDrake)

set(install_binaries moldrake-sim)
if(MOLDRAKE_SDL)
  list(PREPEND install_binaries moldrake)
endif()
install(TARGETS ${install_binaries} RUNTIME DESTINATION games)

# The binaries find the data folder from their own folder, so a relocated install (a DESTDIR
# tree, another prefix) finds its data too.
set(data_root ${CMAKE_INSTALL_DATAROOTDIR})
if(NOT IS_ABSOLUTE ${data_root})
  set(data_root ${CMAKE_INSTALL_PREFIX}/${data_root})
endif()
file(RELATIVE_PATH data_from_binary ${CMAKE_INSTALL_PREFIX}/games ${data_root}/games/moldrake)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/files/posix_places.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS MOLDRAKE_DATA_FROM_BINARY="${data_from_binary}")

install(FILES ${CMAKE_SOURCE_DIR}/data/BLOCKS.PIC ${CMAKE_SOURCE_DIR}/data/SCREEN.PIC
              ${CMAKE_SOURCE_DIR}/data/INSTRUCT.PIC ${CMAKE_SOURCE_DIR}/data/FONT.DAT
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/games/moldrake)

install(FILES ${CMAKE_SOURCE_DIR}/dist/${MOLDRAKE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${MOLDRAKE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${MOLDRAKE_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/man/moldrake.6 ${CMAKE_SOURCE_DIR}/dist/man/moldrake-sim.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The board server is no game: it goes with the system's programs. Its systemd unit is the Debian
# package's (debian/moldrake-board.service), which knows where the package puts it.
if(TARGET moldrake-board)
  install(TARGETS moldrake-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/dist/man/moldrake-board.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
