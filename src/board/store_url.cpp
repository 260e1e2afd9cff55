/*
 * Masks passwords in a copy of a URL, so the caller's string stays as it was. Two passes edit that
 * copy in turn, first the user part, then the parameters.
 */
#include "board/store_url.h"

namespace board {

namespace {

constexpr const char* kHidden = "***";

// user:PASSWORD@ right after the scheme's "://".
void hideUserPassword(std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return;
  const std::size_t authority = scheme + 3;
  const std::size_t at = url.find('@', authority);
  if (at == std::string::npos) return;
  // An @ after the first /, ? or # belongs to the path or parameters, not to a user part.
  const std::size_t end = url.find_first_of("/?#", authority);
  if (end != std::string::npos && end < at) return;
  const std::size_t colon = url.find(':', authority);
  // In u@host:5432 the first colon comes after the @ and is the port's, so nothing is replaced.
  if (colon == std::string::npos || colon > at) return;
  url.replace(colon + 1, at - colon - 1, kHidden);
}

// password=VALUE among the parameters after "?" (or anywhere in a key=value string).
void hidePasswordParameters(std::string& url) {
  const std::string key = "password=";
  for (std::size_t at = url.find(key); at != std::string::npos;
       at = url.find(key, at + key.size())) {
    const bool startsParameter =
        at == 0 || url[at - 1] == '?' || url[at - 1] == '&' || url[at - 1] == ' ';
    if (!startsParameter) continue;
    const std::size_t value = at + key.size();
    const std::size_t end = url.find_first_of("& #", value);
    // Turns password=ab&x=1 into password=***&x=1; the length may change, so the loop resumes from
    // the key, not from the old end.
    url.replace(value, (end == std::string::npos ? url.size() : end) - value, kHidden);
  }
}

}  // namespace

std::string redactedUrl(const std::string& url) {
  std::string shown = url;
  hideUserPassword(shown);
  hidePasswordParameters(shown);
  return shown;
}

}  // namespace board
