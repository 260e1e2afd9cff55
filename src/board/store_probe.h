#pragma once

#include <functional>
#include <string>

namespace board {

// A probe of the database at `url` (as openStore takes it) for GET /healthz: on a connection of
// its own, a write begun and rolled back, so that a database that answers reads but takes no
// writes (read-only, its lock held) is found as well as one gone. It throws StoreUnavailable with
// the database's words. Empty for a URL of no database it knows.
std::function<void()> storeWriteProbe(const std::string& url);

}  // namespace board
