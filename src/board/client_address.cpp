/*
 * Works out which address a request counts as coming from when proxies may stand in front. Each
 * address is first rewritten by normalAddress, so that looking one up among the proxies is a plain
 * string comparison. forwardedForIn gathers the header's values into one list, and clientAddress
 * reads such a list from its right end.
 */
#include "board/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>

namespace board {

namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> normalAddress(std::string_view text) {
  // A copy, since inet_pton needs a terminated string and a view may not end in one.
  std::string bare(trimmed(text));
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  char out[INET6_ADDRSTRLEN] = "";
  in_addr v4{};
  if (::inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
    ::inet_ntop(AF_INET, &v4, out, sizeof out);
    return out;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, bare.c_str(), &v6) != 1) return std::nullopt;
  // Without this, a proxy listed by its IPv4 address would not match the same one seen through an
  // IPv6 socket. The IPv4 part is the last 4 of the 16 bytes.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    ::inet_ntop(AF_INET, &v4, out, sizeof out);
  } else {
    ::inet_ntop(AF_INET6, &v6, out, sizeof out);
  }
  return out;
}

std::optional<TrustedProxies> TrustedProxies::parse(std::string_view list) {
  TrustedProxies proxies;
  // The body runs at least once, so an empty list is refused, and so is a stray comma: "A," leaves
  // an empty last entry.
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::optional<std::string> address = normalAddress(list.substr(0, comma));
    if (!address) return std::nullopt;
    proxies.addresses_.insert(*address);
    if (comma == std::string_view::npos) return proxies;
    list = list.substr(comma + 1);
  }
}

bool TrustedProxies::trusts(std::string_view address) const {
  const std::optional<std::string> normal = normalAddress(address);
  return normal && addresses_.count(*normal) != 0;
}

std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const TrustedProxies& proxies) {
  std::string client = normalAddress(peer).value_or(std::string(peer));
  if (!proxies.trusts(client)) return client;
  // With the peer and Q trusted, "A, B, Q" is read as Q, then B, and stops there; A is not looked
  // at. When every entry is a proxy, the left-most one is returned.
  while (!trimmed(forwardedFor).empty()) {
    const std::size_t comma = forwardedFor.rfind(',');
    const std::string_view entry =
        comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    forwardedFor =
        comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
    const std::optional<std::string> address = normalAddress(entry);
    if (!address) break;
    client = *address;
    if (!proxies.trusts(client)) break;
  }
  return client;
}

std::string forwardedForIn(std::string_view head) {
  constexpr std::string_view kName = "x-forwarded-for:";
  std::string joined;
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    const std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
    // Keeps line[i] below within the line.
    if (line.size() < kName.size()) continue;
    bool named = true;
    for (std::size_t i = 0; i < kName.size(); ++i)
      named = named && std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    if (!named) continue;
    std::string_view value = trimmed(line.substr(kName.size()));
    // Lines are split at the line feed, so the carriage return is still there, and blanks before
    // it need a second trim.
    if (!value.empty() && value.back() == '\r') value = trimmed(value.substr(0, value.size() - 1));
    if (!joined.empty()) joined += ',';
    joined += value;
  }
  return joined;
}

}  // namespace board
