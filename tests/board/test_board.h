#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "board/board_server.h"
#include "fake_tapes.h"
#include "memory_store.h"

// A board server on 127.0.0.1, on a free port, answering on a thread of the test, over a
// store in memory.
class TestBoard {
 public:
  explicit TestBoard(board::ServerSettings settings = {},
                     board::VerifierPool::Verifier verifier = fakeVerdict)
      : server_(store, std::move(verifier), std::move(settings)) {
    port_ = server_.bind("127.0.0.1", 0);
    if (port_ <= 0) throw std::runtime_error("no port for the test's board");
    thread_ = std::thread([this] { server_.run(); });
    // Answering once the library says it runs: its listening socket is bound already.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.running() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  ~TestBoard() {
    server_.stop();
    thread_.join();
  }
  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  int port() const { return port_; }

  httplib::Result send(const std::string& tape) const {
    return client().Post("/api/tapes", tape, "application/octet-stream");
  }

  MemoryStore store;

 private:
  board::BoardServer server_;
  int port_ = 0;
  std::thread thread_;
};

inline nlohmann::json bodyJson(const httplib::Result& result) {
  return nlohmann::json::parse(result->body);
}
