// moldrake-board: the score board server. It replays every tape it is sent before it lists a run.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "board/board_server.h"
#include "board/board_store.h"
#include "files/file_places.h"
#include "program_version.h"
#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"

namespace {

struct ListenAddress {
  std::string host;
  int port = 0;
};

// "ADDR:PORT", "[V6ADDR]:PORT"; port 0 takes any free port.
std::optional<ListenAddress> parseListen(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  const int number = std::stoi(port);
  if (number > 65535) return std::nullopt;
  return ListenAddress{host, number};
}

// A whole number from `least` to `most`, for an option's value.
std::optional<long long> wholeNumber(const std::string& text, long long least, long long most) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long long value = std::stoll(text);
  if (value < least || value > most) return std::nullopt;
  return value;
}

template <typename T>
CommandOption numberOption(const std::string& name, const std::string& help, long long least,
                           long long most, T& into) {
  return {name, "N", help, [name, least, most, &into](const std::string& v) -> std::string {
            const std::optional<long long> value = wholeNumber(v, least, most);
            if (!value) {
              return name + " takes a whole number from " + std::to_string(least) + " to " +
                     std::to_string(most);
            }
            into = static_cast<T>(*value);
            return "";
          }};
}

CommandOption textOption(const std::string& name, const std::string& valueName,
                         const std::string& help, std::string& into) {
  return {name, valueName, help, [name, &into](const std::string& v) -> std::string {
            if (v.empty()) return name + " takes a value";
            into = v;
            return "";
          }};
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen, databaseUrl, dataFolder;
  board::ServerSettings settings;
  settings.workers = std::max(1u, std::thread::hardware_concurrency());
  int burst = 10, maxGameMinutes = 240;
  const CommandLine line{
      "moldrake-board",
      kProgramVersion,
      "Serves a score board that replays every tape it is sent before it lists a run.",
      {textOption("--listen", "ADDR:PORT", "answer HTTP on ADDR:PORT (port 0: any free port)",
                  listen),
       textOption("--db", "URL", "keep the board in sqlite:PATH or postgresql://...", databaseUrl),
       textOption("--data", "DIR", "replay with the data files in DIR", dataFolder),
       textOption("--web", "DIR", "serve the game's page from DIR at /", settings.webDir),
       textOption("--page-url", "URL", "the game's page the board links to (/)",
                  settings.links.pageUrl),
       textOption("--board-url", "URL", "this server as that page reaches it (its own server)",
                  settings.links.boardUrl),
       numberOption("--max-tape-bytes", "refuse a tape longer than N bytes (1048576)", 1,
                    std::int64_t{1} << 30, settings.submit.maxTapeBytes),
       numberOption("--max-game-minutes", "refuse a tape of more than N minutes of game (240)", 1,
                    100000, maxGameMinutes),
       numberOption("--rate", "tapes a client may send a minute (30)", 1, 1000000,
                    settings.rate.perMinute),
       numberOption("--burst", "tapes a client may send at once (10)", 1, 1000000, burst),
       numberOption("--workers", "replay N tapes at once (the number of cores)", 1, 1024,
                    settings.workers),
       numberOption("--queue", "let N more tapes wait for a worker (16)", 0, 100000,
                    settings.queue),
       numberOption("--read-timeout", "cut off a client silent for N seconds (10)", 1, 3600,
                    settings.readTimeoutSeconds),
       numberOption("--request-timeout", "cut off a request unsent after N seconds (10)", 1, 3600,
                    settings.requestTimeoutSeconds),
       numberOption("--max-bytes-per-hour", "take N bytes of tapes an hour per client (16777216)",
                    1, std::int64_t{1} << 40, settings.submit.maxBytesPerHour)}};
  const CommandOutcome outcome = readCommandLine(line, argc, argv, std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  if (listen.empty() || databaseUrl.empty()) {
    std::cerr << wrongUse(line, "--listen and --db are both needed") << '\n';
    return 2;
  }
  const std::optional<ListenAddress> address = parseListen(listen);
  if (!address) {
    std::cerr << wrongUse(line, "--listen takes ADDR:PORT, such as 127.0.0.1:8080") << '\n';
    return 2;
  }
  settings.rate.burst = burst;
  verify::Limits limits;
  limits.maxGameMicros = static_cast<std::uint64_t>(maxGameMinutes) * 60 * 1000000;

  const FilePlaces places =
      findFilePlaces(dataFolder.empty() ? std::nullopt : std::optional<std::string>(dataFolder));
  if (countDataFiles(places.dataFolder) != 4) {
    std::cerr << "moldrake-board: the four data files are not in " << places.dataFolder.string()
              << (places.dataNote.empty() ? "" : " (" + places.dataNote + ")") << '\n';
    return 1;
  }

  std::unique_ptr<board::BoardStore> store;
  try {
    store = board::openStore(databaseUrl);
  } catch (const std::invalid_argument& e) {
    std::cerr << wrongUse(line, std::string("--db: ") + e.what()) << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "moldrake-board: the database at " << databaseUrl << ": " << e.what() << '\n';
    return 1;
  }

  // SIGTERM and SIGINT are taken by one thread of their own, which stops the server: the
  // requests under way are answered first.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  settings.submit.digestOf = verify::tapeDigest;
  board::BoardServer server(
      *store,
      [places, limits](std::string_view tape) { return verify::verifyTape(tape, places, limits); },
      settings);
  const int port = server.bind(address->host, address->port);
  if (port < 0) {
    std::cerr << "moldrake-board: cannot listen on " << listen << ": " << std::strerror(errno)
              << '\n';
    return 1;
  }
  std::atomic<bool> ended{false};
  std::thread stopper([&server, &stopSignals, &ended] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (!ended)
      std::cerr << "moldrake-board: stopping once the requests under way are answered" << std::endl;
    // A signal that comes before the server has begun to answer stops it once it has.
    while (!server.running() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
  });
  const bool v6 = address->host.find(':') != std::string::npos;
  std::cout << "moldrake-board: listening on http://" << (v6 ? "[" : "") << address->host
            << (v6 ? "]" : "") << ':' << port << std::endl;
  server.run();
  ended = true;
  // Stopped some other way than by a signal: the stopper is still waiting for one.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}
