# The board store's tests: SQLite in ctest's own run, PostgreSQL through a script that starts a
# throwaway cluster of their own (skipped where PostgreSQL is not installed). Included from
# tests/CMakeLists.txt.
add_executable(board_store_tests ${CMAKE_CURRENT_LIST_DIR}/board_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_faults_test.cpp)
target_link_libraries(board_store_tests PRIVATE moldrake_board moldrake_test_support
  moldrake_warnings GTest::gtest_main)
gtest_discover_tests(board_store_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-Postgres*" PROPERTIES LABELS board TIMEOUT 60)
add_test(NAME BoardStore.Postgres
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/postgres_store_test.sh $<TARGET_FILE:board_store_tests>)
set_tests_properties(BoardStore.Postgres PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
  LABELS board)
