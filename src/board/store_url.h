#pragma once

#include <string>

namespace board {

// `url` fit to print: a password in it (user:PASSWORD@host, ?password=... among a URI's
// parameters, or password=... in a key=value string, quoted or not) replaced by "***".
std::string redactedUrl(const std::string& url);

// `text` (a database's error, which may echo the URL or a piece of it) with every password
// `url` holds, as written and as the database reads it, replaced by "***".
std::string redactedText(std::string text, const std::string& url);

}  // namespace board
