# The game's sources by layer (the SDL device and the entry point live apart): the platform seam
# with its tapes, the headless device, and the game above them. The main build makes one library
# of each; the fuzz build compiles them all together (moldrake_game_sources).
function(moldrake_layer_sources platform_out headless_out game_out root)
  file(GLOB platform_srcs CONFIGURE_DEPENDS
    ${root}/src/platform/*.cpp ${root}/src/platform/tape/*.cpp)
  file(GLOB headless_srcs CONFIGURE_DEPENDS ${root}/src/platform/headless/*.cpp)
  file(GLOB_RECURSE game_srcs CONFIGURE_DEPENDS
    ${root}/src/present/*.cpp ${root}/src/core/*.cpp ${root}/src/panel/*.cpp
    ${root}/src/play/*.cpp ${root}/src/scores/*.cpp ${root}/src/menu/*.cpp ${root}/src/shell/*.cpp)
  set(${platform_out} ${platform_srcs} PARENT_SCOPE)
  set(${headless_out} ${headless_srcs} PARENT_SCOPE)
  set(${game_out} ${game_srcs} PARENT_SCOPE)
endfunction()

function(moldrake_game_sources out root)
  moldrake_layer_sources(platform_srcs headless_srcs game_srcs ${root})
  set(${out} ${game_srcs} ${platform_srcs} ${headless_srcs} PARENT_SCOPE)
endfunction()
