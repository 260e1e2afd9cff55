#pragma once

#include "board/store_connection.h"

namespace board {

// Applies the migrations the database lacks, each in a transaction of its own that first looks
// again at the version, so two processes opening a new database at once apply each one once.
// Throws StoreUnavailable for a database newer than this program.
void migrateSchema(StoreConnection& connection);

}  // namespace board
