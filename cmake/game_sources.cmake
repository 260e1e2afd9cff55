# The game's sources: every subsystem folder, and the platform seam with its headless device and
# its tapes (the SDL device lives apart). The main build and the fuzz build both compile this list.
function(moldrake_game_sources out root)
  file(GLOB_RECURSE game_srcs CONFIGURE_DEPENDS
    ${root}/src/shell/*.cpp ${root}/src/present/*.cpp ${root}/src/play/*.cpp
    ${root}/src/menu/*.cpp ${root}/src/scores/*.cpp)
  file(GLOB platform_srcs CONFIGURE_DEPENDS
    ${root}/src/platform/*.cpp ${root}/src/platform/headless/*.cpp ${root}/src/platform/tape/*.cpp)
  set(${out} ${game_srcs} ${platform_srcs} PARENT_SCOPE)
endfunction()
