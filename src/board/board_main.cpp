// moldrake-board: the score board server. It replays every tape it is sent before it lists a run.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "board/board_server.h"
#include "board/board_store.h"
#include "board/client_address.h"
#include "board/store_probe.h"
#include "board/store_url.h"
#include "cli/command_line.h"
#include "files/file_places.h"
#include "program_version.h"
#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"

namespace {

// The host is kept without the brackets of an IPv6 address; main puts them back when it prints the
// URL.
struct ListenAddress {
  std::string host;
  int port = 0;
};

// "ADDR:PORT", "[V6ADDR]:PORT"; port 0 takes any free port.
std::optional<ListenAddress> parseListen(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::optional<std::uint64_t> port = cli::wholeNumber(text.substr(colon + 1), 0, 65535);
  if (!port) return std::nullopt;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  return ListenAddress{host, static_cast<int>(*port)};
}

template <typename T>
cli::CommandOption numberOption(const std::string& name, const std::string& help,
                                std::uint64_t least, std::uint64_t most, T& into) {
  return {name, "N", help, [name, least, most, &into](const std::string& v) -> std::string {
            const std::optional<std::uint64_t> value = cli::wholeNumber(v, least, most);
            if (!value) {
              return name + " takes a whole number from " + std::to_string(least) + " to " +
                     std::to_string(most);
            }
            into = static_cast<T>(*value);
            return "";
          }};
}

cli::CommandOption textOption(const std::string& name, const std::string& valueName,
                              const std::string& help, std::string& into) {
  return {name, valueName, help, [name, &into](const std::string& v) -> std::string {
            if (v.empty()) return name + " takes a value";
            into = v;
            return "";
          }};
}

// The CPUs this process may run on (taskset, a cpuset, systemd's CPUAffinity=), not every core of
// the host: workers beyond those only take turns on them, each holding a tape's memory meanwhile.
std::size_t usableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
    return std::max(1u, std::thread::hardware_concurrency());  // more CPUs than the set holds
  }
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cpus)));
}

board::ServerSettings defaultSettings() {
  board::ServerSettings settings;
  settings.workers = usableCpus();
  return settings;
}

// What the command line asks of the board.
struct Options {
  std::string listen, databaseUrl, dataFolder;
  board::ServerSettings settings = defaultSettings();
  int burst = 10, maxGameMinutes = 240;
};

cli::CommandLine commandLine(Options& o) {
  board::ServerSettings& settings = o.settings;
  return {
      "moldrake-board",
      kProgramVersion,
      "Serves a score board that replays every tape it is sent before it lists a run.",
      {textOption("--listen", "ADDR:PORT", "answer HTTP on ADDR:PORT (port 0: any free port)",
                  o.listen),
       textOption("--db", "URL", "keep the board in sqlite:PATH or postgresql://...",
                  o.databaseUrl),
       textOption("--data", "DIR", "replay with the data files in DIR", o.dataFolder),
       textOption("--web", "DIR", "serve the game's page from DIR at /", settings.webDir),
       textOption("--page-url", "URL", "the game's page the board links to (/)",
                  settings.links.pageUrl),
       textOption("--board-url", "URL", "this server as that page reaches it (its own server)",
                  settings.links.boardUrl),
       numberOption("--max-tape-bytes", "refuse a tape longer than N bytes (1048576)", 1,
                    std::uint64_t{1} << 30, settings.submit.maxTapeBytes),
       numberOption("--max-game-minutes", "refuse a tape of more than N minutes of game (240)", 1,
                    100000, o.maxGameMinutes),
       numberOption("--rate", "tapes a client may send a minute (30)", 1, 1000000,
                    settings.rate.perMinute),
       numberOption("--burst", "tapes a client may send at once (10)", 1, 1000000, o.burst),
       numberOption("--workers", "replay N tapes at once (the CPUs it may use)", 1, 1024,
                    settings.workers),
       numberOption("--queue", "let N more tapes wait for a worker (16)", 0, 100000,
                    settings.queue),
       numberOption("--read-timeout", "cut off a client silent for N seconds (10)", 1, 3600,
                    settings.readTimeoutSeconds),
       numberOption("--request-timeout", "cut off a request unsent after N seconds (10)", 1, 3600,
                    settings.requestTimeoutSeconds),
       numberOption("--max-bytes-per-hour", "take N bytes of tapes an hour per client (16777216)",
                    1, std::uint64_t{1} << 40, settings.submit.maxBytesPerHour),
       {"--trusted-proxy", "ADDR[,ADDR]",
        "take the client from X-Forwarded-For of requests from these proxies",
        [&settings](const std::string& v) -> std::string {
          const std::optional<board::TrustedProxies> proxies = board::TrustedProxies::parse(v);
          if (!proxies) return "--trusted-proxy takes addresses parted by commas";
          settings.trustedProxies = *proxies;
          return "";
        }}}};
}

// The data files the replays read, or nothing (and a line on standard error) when they are not
// all there.
std::optional<FilePlaces> dataFiles(const Options& o) {
  const FilePlaces places = findFilePlaces(
      o.dataFolder.empty() ? std::nullopt : std::optional<std::string>(o.dataFolder));
  if (countDataFiles(places.dataFolder) != 4) {
    std::cerr << "moldrake-board: the four data files are not in " << places.dataFolder.string()
              << (places.dataNote.empty() ? "" : " (" + places.dataNote + ")") << '\n';
    return std::nullopt;
  }
  return places;
}

// SIGTERM and SIGINT, blocked in the threads started from here on.
sigset_t blockStopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  return stopSignals;
}

// Answers on the address bound until a stop signal, or until the server stops some other way:
// the requests under way are answered first.
void serveUntilStopped(board::BoardServer& server, const ListenAddress& address, int port,
                       const sigset_t& stopSignals) {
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
  const bool v6 = address.host.find(':') != std::string::npos;
  std::cout << "moldrake-board: listening on http://" << (v6 ? "[" : "") << address.host
            << (v6 ? "]" : "") << ':' << port << std::endl;
  server.run();
  ended = true;
  // Stopped some other way than by a signal: the stopper is still waiting for one.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
}

// The board on its store, replaying each new tape once against the data files.
int serve(const Options& o, const ListenAddress& address, board::BoardStore& store,
          const FilePlaces& places) {
  // Blocked before the server's threads start, which inherit the mask: one thread of its own
  // takes the signals and stops the server, the requests under way answered first.
  const sigset_t stopSignals = blockStopSignals();
  verify::Limits limits;
  limits.maxGameMicros = static_cast<std::uint64_t>(o.maxGameMinutes) * 60 * 1000000;
  board::ServerSettings settings = o.settings;
  settings.rate.burst = o.burst;
  // The digest is taken once, by the submission, before the replay: the replay need not.
  settings.submit.digestOf = verify::tapeDigest;
  settings.storeProbe = board::storeWriteProbe(o.databaseUrl);
  // One verifier for every worker: the data files are read and digested once, not for each tape.
  auto verifier = std::make_shared<const verify::TapeVerifier>(places, limits);
  board::BoardServer server(
      store, [verifier](std::string_view tape) { return verifier->verifyOfKnownDigest(tape); },
      settings);
  const int port = server.bind(address.host, address.port);
  if (port < 0) {
    std::cerr << "moldrake-board: cannot listen on " << o.listen << ": " << std::strerror(errno)
              << '\n';
    return 1;
  }
  std::cerr << "moldrake-board: the board in " << board::redactedUrl(o.databaseUrl) << ", "
            << settings.workers << (settings.workers == 1 ? " worker" : " workers")
            << " replaying tapes, " << settings.queue << " more may wait" << std::endl;
  serveUntilStopped(server, address, port, stopSignals);
  return 0;
}

// A database's error to print after the board's words: no password of `url` in it, and not the
// newline some libraries end their messages with.
std::string databaseError(const char* what, const std::string& url) {
  std::string text = board::redactedText(what, url);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The store at `url`, open and taking writes; or nothing, a line on standard error and the exit
// status in `failed`. A password in the URL is never printed, nor any piece of it a database's
// error echoes.
std::unique_ptr<board::BoardStore> writableStore(const cli::CommandLine& line,
                                                 const std::string& url, int& failed) {
  const std::string shown = board::redactedUrl(url);
  std::unique_ptr<board::BoardStore> store;
  try {
    store = board::openStore(url);
  } catch (const std::invalid_argument& e) {
    std::cerr << cli::wrongUse(line, "--db: " + databaseError(e.what(), url)) << '\n';
    failed = 2;
    return nullptr;
  } catch (const std::exception& e) {
    std::cerr << "moldrake-board: the database at " << shown << ": " << databaseError(e.what(), url)
              << '\n';
    failed = 1;
    return nullptr;
  }
  // A board that cannot write would start and then refuse every tape it is sent.
  try {
    store->requireWritable();
  } catch (const std::exception& e) {
    std::cerr << "moldrake-board: the database at " << shown
              << " takes no writes, so it could store no tape: " << databaseError(e.what(), url)
              << '\n';
    failed = 1;
    return nullptr;
  }
  return store;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const cli::CommandLine line = commandLine(options);
  const cli::CommandOutcome outcome = cli::readCommandLine(line, argc, argv, std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  if (options.listen.empty() || options.databaseUrl.empty()) {
    std::cerr << cli::wrongUse(line, "--listen and --db are both needed") << '\n';
    return 2;
  }
  const std::optional<ListenAddress> address = parseListen(options.listen);
  if (!address) {
    std::cerr << cli::wrongUse(line, "--listen takes ADDR:PORT, such as 127.0.0.1:8080") << '\n';
    return 2;
  }
  const std::optional<FilePlaces> places = dataFiles(options);
  if (!places) return 1;
  int failed = 0;
  const std::unique_ptr<board::BoardStore> store = writableStore(line, options.databaseUrl, failed);
  if (!store) return failed;
  return serve(options, *address, *store, *places);
}
