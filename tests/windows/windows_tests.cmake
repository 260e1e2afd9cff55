# The Windows build's tests of the game in its window and of tapes between the two systems
# (included from tests/CMakeLists.txt in the Windows build). They run on Linux, drive the Windows
# programs under Wine and compare them with the Linux build's (by default build/, which make test
# builds first); without that build they skip.
set(MOLDRAKE_LINUX_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
  "The Linux build whose game and runner the Windows programs are compared with")
set(linux_bin ${MOLDRAKE_LINUX_BUILD}/bin)

# The window device's parts that need no display, on SDL's display-less driver: the suites of
# tests/sdl/ but those that fork the game and signal it, hide a library from it through LD_AUDIT,
# watch its files with inotify or read its window from X11 (the window under Wine is tested whole,
# below).
file(GLOB sdl_test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sdl/*.cpp)
foreach(posix_only child_processes locked_score_file_test quiet_start_test
    signal_during_game_test signal_exit_test x11_window_test)
  list(REMOVE_ITEM sdl_test_srcs ${CMAKE_SOURCE_DIR}/tests/sdl/${posix_only}.cpp)
endforeach()
add_executable(sdl_tests ${sdl_test_srcs} ${CMAKE_SOURCE_DIR}/tests/support/score_records.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cpp)
target_include_directories(sdl_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(sdl_tests PRIVATE moldrake_shell moldrake_sdl moldrake_tapes PNG::PNG
  GTest::gtest GTest::gtest_main moldrake_warnings)
gtest_discover_tests(sdl_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
  NO_PRETTY_VALUES PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=dummy
  ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy TIMEOUT 120 LABELS sdl)

# Each Windows program as one command for the scripts: the program under Wine in this build's
# prefix.
foreach(program moldrake moldrake-sim)
  set(wrapper ${CMAKE_BINARY_DIR}/${program}-under-wine)
  file(GENERATE OUTPUT ${wrapper} CONTENT
"#!/bin/sh
# Made by tests/windows/windows_tests.cmake: ${program}.exe under Wine.
exec ${MOLDRAKE_WINE_RUN} $<TARGET_FILE:${program}> \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
endforeach()
set(windows_game ${CMAKE_BINARY_DIR}/moldrake-under-wine)
set(windows_sim ${CMAKE_BINARY_DIR}/moldrake-sim-under-wine)

# A game played with keys in moldrake.exe's window, recorded there and replayed by the Linux
# runner to the same table; and the other way round.
add_test(NAME WindowsTape.RecordedInTheWindowsGameReplaysOnLinux
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tapes/window_tape_test.sh ${windows_game}
    ${linux_bin}/moldrake-sim ${CMAKE_SOURCE_DIR} ${linux_bin}/moldrake-test-await)
add_test(NAME WindowsTape.RecordedInTheLinuxGameReplaysOnWindows
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/tapes/window_tape_test.sh ${linux_bin}/moldrake
    ${windows_sim} ${CMAKE_SOURCE_DIR} ${linux_bin}/moldrake-test-await)
# The first screen and the closing text as in the Linux window, and window.conf's place.
add_test(NAME WindowsWindow.ShowsTheLinuxGamesScreensAndKeepsItsSettings
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows/window_under_wine_test.sh ${windows_game}
    ${linux_bin}/moldrake ${linux_bin}/moldrake-sim ${CMAKE_SOURCE_DIR}
    ${linux_bin}/moldrake-test-await ${MOLDRAKE_WINEPREFIX})
set(window_tests WindowsTape.RecordedInTheWindowsGameReplaysOnLinux
  WindowsTape.RecordedInTheLinuxGameReplaysOnWindows
  WindowsWindow.ShowsTheLinuxGamesScreensAndKeepsItsSettings)
# The Windows games share the prefix's %LOCALAPPDATA%\MolDrake\window.conf: one at a time.
set_tests_properties(${window_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS program
  RESOURCE_LOCK wine-window-settings)
