#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace board {

// The reverse proxies the board stands behind, by address. Behind one, every player's request
// comes from the proxy's address: the rate and the logs are to see the player, whom the proxy
// names in X-Forwarded-For.
class TrustedProxies {
 public:
  TrustedProxies() = default;
  // "ADDR[,ADDR]", IPv4 or IPv6; nullopt when one of them is not an address.
  static std::optional<TrustedProxies> parse(std::string_view list);

  bool trusts(std::string_view address) const;
  bool empty() const { return addresses_.empty(); }

 private:
  std::set<std::string> addresses_;  // each in its normal form
};

// An address in one form whichever way it was written (an IPv4 address mapped into IPv6 as the
// IPv4 one), or nullopt for what is not an address.
std::optional<std::string> normalAddress(std::string_view text);

// Who sent a request that came from `peer`: the peer itself unless it is a trusted proxy. From a
// trusted proxy, the right-most address of `forwardedFor` that is not one too: the addresses on its
// left were written by the client, and anyone can write any address there. An entry that is not an
// address stops the walk at the proxy that passed it on.
std::string clientAddress(std::string_view peer, std::string_view forwardedFor,
                          const TrustedProxies& proxies);

// Every X-Forwarded-For of a request's head (its lines as sent), joined by commas in their order.
std::string forwardedForIn(std::string_view head);

}  // namespace board
