# The board program itself, end to end: on SQLite in ctest's own run; on PostgreSQL, under load
# and through faults by scripts that start what they need (a cluster, wrk) and skip without it.
add_executable(board_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/board_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_attack_test.cpp ${CMAKE_CURRENT_LIST_DIR}/board_operations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_nginx_test.cpp)
target_include_directories(board_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# zlib (which the HTTP library's package brings) packs the attacks' bomb.
find_package(ZLIB REQUIRED)
target_link_libraries(board_e2e_tests PRIVATE moldrake_board moldrake_test_support ZLIB::ZLIB
  moldrake_warnings GTest::gtest_main)
add_dependencies(board_e2e_tests moldrake-board moldrake-sim)
target_compile_definitions(board_e2e_tests PRIVATE
  MOLDRAKE_BOARD_PROGRAM="$<TARGET_FILE:moldrake-board>")
gtest_discover_tests(board_e2e_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS board TIMEOUT 120)
add_test(NAME BoardLoad COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/board_load_test.sh
  $<TARGET_FILE:moldrake-board> $<TARGET_FILE:moldrake-sim> ${CMAKE_SOURCE_DIR})
set_tests_properties(BoardLoad PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS "board;load"
  RUN_SERIAL TRUE)
add_test(NAME BoardFaults COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/board_faults_test.sh
  $<TARGET_FILE:moldrake-board> $<TARGET_FILE:moldrake-sim> ${CMAKE_SOURCE_DIR})
set_tests_properties(BoardFaults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240 LABELS board)
