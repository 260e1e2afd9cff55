# The layers of src/, bottom to top: the one list. Each folder of src/ is one layer and one
# static library, moldrake_<layer>, of the .cpp files in that folder (a main.cpp or *_main.cpp is
# a program, built by the folder's own CMakeLists.txt). scripts/check-layers.sh reads the lines
# below too, so a layer is named here and nowhere else.
#
#   moldrake_layer(NAME [BELOW layer...] [MAINS_ON layer...] [OPENS_FILES]
#                  [NATIVE_SKIP file.cpp...] [POSIX_ONLY file.cpp...]
#                  [WINDOWS_ONLY file.cpp...] [ONLY_IF var])
#
# BELOW names the layers it stands on directly; it sees those and everything they stand on, and
# nothing else. MAINS_ON: layers only the folder's programs stand on (each main links its own
# device), not its library. OPENS_FILES: the layer may open files itself (every other layer reaches files
# through the device). NATIVE_SKIP: sources only the browser build compiles. POSIX_ONLY and
# WINDOWS_ONLY: sources of one system's side of a shared header, left out of the other system's
# build. ONLY_IF: built only where the variable is true.
#
# Seeing only the layers below is made real by the include paths: includes are written
# "layer/file.h", and no library is given src/ itself. Each layer gets an include root of its own
# in the build tree, layers/<layer>/, holding one link, <layer> -> src/<layer>; a library's include
# path is its own root and its lower layers' roots (passed on by linking them PUBLIC). So
# #include "play/pass.h" from src/scores finds no play/ and fails to compile, a lone include of a
# header as much as a call. tests/ and tools/ see what they link.
#
# The version header (program_version.h) is made from the project's VERSION, its one place; the
# bottom layer carries it.

set(MOLDRAKE_LAYERS_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(MOLDRAKE_LAYERS_ROOT ${MOLDRAKE_LAYERS_ROOT} ABSOLUTE)

# The warning flags of every target, the game's libraries, the tools and the tests alike.
add_library(moldrake_warnings INTERFACE)
target_compile_options(moldrake_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${MOLDRAKE_WERROR}>:-Werror>)

set(MOLDRAKE_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
configure_file(${MOLDRAKE_LAYERS_ROOT}/cmake/program_version.h.in
  ${MOLDRAKE_GENERATED_INCLUDE}/program_version.h @ONLY)

function(moldrake_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "OPENS_FILES" "ONLY_IF"
    "BELOW;MAINS_ON;NATIVE_SKIP;POSIX_ONLY;WINDOWS_ONLY")
  if(layer_ONLY_IF AND NOT ${layer_ONLY_IF})
    return()
  endif()
  set(folder ${MOLDRAKE_LAYERS_ROOT}/src/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(/|_)main\\.cpp$")
  if(NOT EMSCRIPTEN)
    foreach(skip IN LISTS layer_NATIVE_SKIP)
      list(REMOVE_ITEM srcs ${folder}/${skip})
    endforeach()
  endif()
  if(WIN32)
    set(other_system ${layer_POSIX_ONLY})
  else()
    set(other_system ${layer_WINDOWS_ONLY})
  endif()
  foreach(skip IN LISTS other_system)
    list(REMOVE_ITEM srcs ${folder}/${skip})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MOLDRAKE_LAYER_NAMES ${name})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  # A folder of headers only is still a layer (an INTERFACE library).
  if(srcs)
    add_library(moldrake_${name} STATIC ${srcs})
    target_include_directories(moldrake_${name} PUBLIC ${root})
    target_link_libraries(moldrake_${name} PRIVATE moldrake_warnings)
    set(scope PUBLIC)
  else()
    add_library(moldrake_${name} INTERFACE)
    target_include_directories(moldrake_${name} INTERFACE ${root})
    set(scope INTERFACE)
  endif()
  foreach(lower IN LISTS layer_BELOW)
    if(TARGET moldrake_${lower})
      target_link_libraries(moldrake_${name} ${scope} moldrake_${lower})
    endif()
  endforeach()
endfunction()

set(MOLDRAKE_NATIVE ON)
if(EMSCRIPTEN)
  set(MOLDRAKE_NATIVE OFF)
endif()
set(MOLDRAKE_NATIVE_BOARD OFF)
if(MOLDRAKE_BOARD AND MOLDRAKE_NATIVE)
  set(MOLDRAKE_NATIVE_BOARD ON)
endif()

set(MOLDRAKE_NATIVE_SDL OFF)
if(MOLDRAKE_SDL AND NOT EMSCRIPTEN AND NOT MOLDRAKE_FUZZ)
  set(MOLDRAKE_NATIVE_SDL ON)
endif()

# The machine: the device seam and its small parts (frame, keys, file answers, tone queue, square
# voice, held modifiers), the files, the tapes, and the three devices.
moldrake_layer(machine)
# Every program's command line (its table of options, --data, the one rule for a number), on
# nothing: the game's mains, the runner and the board read theirs alike.
moldrake_layer(cli)
# The files have a side for each system behind one set of headers: POSIX (Linux, the page) and
# Windows.
moldrake_layer(files    BELOW machine OPENS_FILES
  POSIX_ONLY posix_files.cpp posix_places.cpp posix_open.cpp file_system_calls.cpp home_folder.cpp
    posix_process.cpp posix_stamp.cpp
  WINDOWS_ONLY windows_files.cpp windows_places.cpp windows_open.cpp windows_file_system_calls.cpp
    windows_process.cpp windows_stamp.cpp windows_text.cpp)
moldrake_layer(tapes    BELOW files OPENS_FILES)
moldrake_layer(headless BELOW files OPENS_FILES)
moldrake_layer(sdl      BELOW files OPENS_FILES ONLY_IF MOLDRAKE_NATIVE_SDL)
moldrake_layer(web      BELOW files OPENS_FILES NATIVE_SKIP web_device.cpp)
# The PNG writer (the runner's shots, the asset generator's previews and icons), native only.
moldrake_layer(png      BELOW machine OPENS_FILES ONLY_IF MOLDRAKE_NATIVE)
# The game, on the seam alone.
moldrake_layer(present  BELOW machine)
moldrake_layer(core     BELOW present)
moldrake_layer(panel    BELOW core)
moldrake_layer(play     BELOW panel)
moldrake_layer(scores   BELOW panel)
moldrake_layer(menu     BELOW panel)
moldrake_layer(shell    BELOW play scores menu)
# The game's two mains (the window's and the page's), on the game, a device and the tapes.
moldrake_layer(app      BELOW shell tapes files cli MAINS_ON sdl web)
# The programs around the game, native only: the verifier replays a tape headless and names the
# runs it reaches; the runner (moldrake-sim) plays a script or a tape headless, and verifies a
# tape as the board does; the board server (moldrake-board) stands on the verifier.
moldrake_layer(verify   BELOW shell tapes headless ONLY_IF MOLDRAKE_NATIVE)
moldrake_layer(runner   BELOW verify headless tapes cli png OPENS_FILES ONLY_IF MOLDRAKE_NATIVE)
# The board server reads and writes its clients' connections itself.
moldrake_layer(board    BELOW verify cli OPENS_FILES ONLY_IF MOLDRAKE_NATIVE_BOARD)

target_include_directories(moldrake_machine PUBLIC ${MOLDRAKE_GENERATED_INCLUDE})
find_package(Threads REQUIRED)
target_link_libraries(moldrake_machine PUBLIC Threads::Threads)
if(WIN32)
  # The known folders (SHGetKnownFolderPath, CoTaskMemFree) and the wide command line.
  target_link_libraries(moldrake_files PUBLIC shell32 ole32)
endif()
if(TARGET moldrake_png)
  find_package(PNG REQUIRED)
  target_link_libraries(moldrake_png PRIVATE PNG::PNG)
endif()

# What each layer's sources see, one line a layer ("name: dir;dir..."), for the test that an
# upward include fails to build (tests/scripts/layer_build_test.sh).
get_property(moldrake_layer_names GLOBAL PROPERTY MOLDRAKE_LAYER_NAMES)
set(moldrake_layer_includes "")
foreach(name IN LISTS moldrake_layer_names)
  string(APPEND moldrake_layer_includes
    "${name}: $<TARGET_PROPERTY:moldrake_${name},INTERFACE_INCLUDE_DIRECTORIES>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer_includes.txt CONTENT "${moldrake_layer_includes}")
