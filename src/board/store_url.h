#pragma once

#include <string>

namespace board {

// `url` fit to print: a password in it (user:PASSWORD@host, or password=... among its
// parameters) replaced by "***".
std::string redactedUrl(const std::string& url);

}  // namespace board
