#include "board/store_url.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace board {

namespace {

constexpr const char* kHidden = "***";

// Where in a URL a password is: [begin, end), and the value the database reads there.
struct Secret {
  std::size_t begin = 0, end = 0;
  std::string read;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

bool isPasswordKey(const std::string& key) {
  std::string lower;
  for (const char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "password";
}

// user:PASSWORD@ in the authority. The database takes the first "@" before the path and a
// reader might take the last: everything from the user's ":" to the last "@" is hidden.
void findUserPassword(const std::string& url, std::size_t authority, std::size_t at,
                      std::vector<Secret>& secrets) {
  if (at == std::string::npos) return;
  const std::size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return;
  const std::string written = url.substr(colon + 1, at - colon - 1);
  secrets.push_back({colon + 1, at, percentDecoded(written)});
  // The database's reading ends at the first "@" and takes the rest for the host, which its
  // errors name: both pieces are secrets too.
  const std::size_t firstAt = url.find('@', colon);
  if (firstAt < at) {
    for (const auto& [begin, end] : {std::pair{colon + 1, firstAt}, std::pair{firstAt + 1, at}}) {
      secrets.push_back({begin, end, percentDecoded(url.substr(begin, end - begin))});
    }
  }
}

// password=VALUE among a URI's parameters (after the user's part), its key percent-encoded or
// not; a value ends at "&".
void findUriPasswords(const std::string& url, std::size_t afterUser, std::vector<Secret>& secrets) {
  const std::size_t query = url.find('?', afterUser);
  if (query == std::string::npos) return;
  for (std::size_t start = query + 1; start <= url.size();) {
    const std::size_t end = std::min(url.find('&', start), url.size());
    const std::size_t equals = url.find('=', start);
    if (equals < end && isPasswordKey(percentDecoded(url.substr(start, equals - start)))) {
      secrets.push_back(
          {equals + 1, end, percentDecoded(url.substr(equals + 1, end - equals - 1))});
    }
    start = end + 1;
  }
}

// password = VALUE in a key=value string: spaces around "=", a value 'quoted' (a backslash
// keeping the quote after it) or up to the next space.
void findKeywordPasswords(const std::string& text, std::vector<Secret>& secrets) {
  const auto space = [&text](std::size_t i) {
    return i < text.size() && std::isspace(static_cast<unsigned char>(text[i]));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    while (space(i)) ++i;
    const std::size_t keyStart = i;
    while (i < text.size() && text[i] != '=' && !space(i)) ++i;
    const std::string key = text.substr(keyStart, i - keyStart);
    while (space(i)) ++i;
    if (i >= text.size() || text[i] != '=') {
      if (i == keyStart) ++i;
      continue;
    }
    ++i;
    while (space(i)) ++i;
    Secret value{i, i, ""};
    if (i < text.size() && text[i] == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value.read += text[i];
      }
      if (i < text.size()) ++i;
    } else {
      while (i < text.size() && !space(i)) value.read += text[i++];
    }
    value.end = i;
    if (isPasswordKey(key)) secrets.push_back(value);
  }
}

std::vector<Secret> secretsOf(const std::string& url) {
  std::vector<Secret> secrets;
  const std::size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    const std::size_t authority = scheme + 3;
    // The user's part ends at the last "@" before the path, if there is one.
    const std::size_t path = std::min(url.find('/', authority), url.size());
    std::size_t at = url.rfind('@', path);
    if (at != std::string::npos && at < authority) at = std::string::npos;
    findUserPassword(url, authority, at, secrets);
    findUriPasswords(url, at == std::string::npos ? authority : at, secrets);
  } else {
    findKeywordPasswords(url, secrets);
  }
  return secrets;
}

void replaceAll(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + std::char_traits<char>::length(kHidden))) {
    text.replace(at, secret.size(), kHidden);
  }
}

}  // namespace

std::string redactedUrl(const std::string& url) {
  std::vector<Secret> secrets = secretsOf(url);
  // Places that overlap (a password read two ways, a parameter inside the user's part) hidden as
  // one, from the last to the first so that no replacement moves a place still to come.
  std::sort(secrets.begin(), secrets.end(),
            [](const Secret& a, const Secret& b) { return a.begin < b.begin; });
  std::vector<Secret> merged;
  for (const Secret& secret : secrets) {
    if (!merged.empty() && secret.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, secret.end);
    } else {
      merged.push_back(secret);
    }
  }
  std::string shown = url;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
    shown.replace(it->begin, it->end - it->begin, kHidden);
  }
  return shown;
}

std::string redactedText(std::string text, const std::string& url) {
  std::vector<std::string> hidden;
  for (const Secret& secret : secretsOf(url)) {
    hidden.push_back(url.substr(secret.begin, secret.end - secret.begin));
    hidden.push_back(secret.read);
  }
  // The longest first, so that no piece of a secret is left beside the stars of a shorter one.
  std::sort(hidden.begin(), hidden.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : hidden) replaceAll(text, secret);
  return text;
}

}  // namespace board
