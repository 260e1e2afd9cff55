#pragma once
// Raw connections to a board on 127.0.0.1, for a client that sends part of a request and then
// nothing.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A connection to the port, or -1.
inline int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closes the connection within `seconds`, reading what it sends meanwhile.
inline bool closedWithin(int fd, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

// Sends `bytes` on a new connection and reads what comes back until the server closes it or
// `seconds` pass; `closed` says which.
struct Exchange {
  std::string answer;
  bool closed = false;
};
inline Exchange exchange(int port, const std::string& bytes, int seconds = 10) {
  Exchange out;
  const int fd = connectTo(port);
  if (fd < 0) return out;
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      out.closed = true;
      break;
    }
    out.answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// The status of each answer in `text`, in order.
inline std::vector<int> statusesOf(const std::string& text) {
  std::vector<int> statuses;
  for (std::size_t at = text.find("HTTP/1.1 "); at != std::string::npos;
       at = text.find("HTTP/1.1 ", at + 1))
    statuses.push_back(std::stoi(text.substr(at + 9, 3)));
  return statuses;
}
