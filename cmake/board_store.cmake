# The board's storage: SQLite (the embedded default) and PostgreSQL through libpqxx.
if(MOLDRAKE_NATIVE_BOARD)
  find_package(SQLite3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOLDRAKE_PQXX REQUIRED IMPORTED_TARGET libpqxx)
  target_link_libraries(moldrake_board PUBLIC SQLite::SQLite3 PkgConfig::MOLDRAKE_PQXX)
endif()
