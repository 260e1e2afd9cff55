/*
 * One reader thread polls the open connections, cuts their bytes into requests and queues each
 * whole request as a job; a pool of threads answers the jobs and writes straight to the sockets.
 * Finished jobs come back through a list that the reader empties, woken by an eventfd. The
 * connection table belongs to the reader alone, so only the lists and flags passed between threads
 * need the mutex. Shutting down goes in order: the reader stops once nothing is being answered,
 * and after that the answering threads end.
 */
#include "board/http_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace board {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;
// Reads from one connection before the others have their turn: a fast sender must not starve them.
constexpr int kReadsPerTurn = 4;
// How long a refused connection is still read (and its bytes dropped) before it is closed, so
// that the refusal reaches a client still sending rather than being lost to a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
// How often the deadlines are looked at when nothing comes.
constexpr int kTickMillis = 100;
// File descriptors kept for the database, the data files and the listening socket.
constexpr std::size_t kOtherFiles = 64;

// A code outside this list still gives a well-formed status line, with the phrase "Error".
std::string statusText(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

// For a family other than IPv4 and IPv6, ip becomes empty and port keeps the value the caller gave
// it.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// Looked up once when the connection enters and copied into each job, so an answering thread needs
// nothing from the reader's table.
struct Peer {
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;
};

// A request read whole, read back by the library as if from the socket; its answer is written to
// the socket within one deadline for the whole of it, so a client that reads slowly holds a
// thread no longer than that.
class ReadRequest : public httplib::Stream {
 public:
  // Keeps references to bytes and peer, so both must outlive the stream; in answerAll they are
  // parts of the job declared before it.
  ReadRequest(int fd, const std::string& bytes, const Peer& peer, Clock::time_point writeBy)
      : fd_(fd), bytes_(bytes), peer_(peer), writeBy_(writeBy) {}

  bool is_readable() const override { return at_ < bytes_.size(); }
  bool is_writable() const override { return waitWritable(); }
  // Never waits: once the whole request has been handed over, n is 0, which the caller sees as the
  // end of the stream.
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, n, ptr);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  // Sends all of size or returns -1. The socket does not block, so a full buffer means waiting and
  // going on: if 60 of 100 bytes were taken, the next send offers the 40 from offset 60.
  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      // Without MSG_NOSIGNAL, a client that has closed its end would raise SIGPIPE, which by
      // default ends the process.
      const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!waitWritable()) return -1;
      } else {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.remoteIp;
    port = peer_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.localIp;
    port = peer_.localPort;
  }
  socket_t socket() const override { return fd_; }

 private:
  // Each wait gets only what is left until writeBy_: with 10 seconds allowed and 7 used, poll
  // waits 3000 ms at most.
  bool waitWritable() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(writeBy_ - Clock::now()).count();
    // A negative timeout would make poll wait without end, so a deadline already past has to be
    // caught here.
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & POLLOUT);
  }

  int fd_;
  const std::string& bytes_;
  std::size_t at_ = 0;
  const Peer& peer_;
  Clock::time_point writeBy_;
};

}  // namespace

struct HttpGate::Loop {
  // A request goes from Head through Length or Chunked, or directly when it has no body, to
  // Answering, and the connection then returns to Head or is closed. Closing is entered by a
  // refusal and is not left again.
  enum class Phase { Head, Length, Chunked, Answering, Closing };
  struct Connection {
    int fd = -1;
    Peer peer;
    Phase phase = Phase::Head;
    std::string in;  // bytes read and not yet taken
    RequestFraming framing;
    std::optional<ChunkedBody> chunked;
    std::string body;
    bool started = false;     // a byte of the request under way has come
    Clock::time_point since;  // the request's first byte; before it, when the wait began
    Clock::time_point lastByte;
    std::size_t answered = 0;
  };
  // Holds its own copy of all an answering thread needs, since the connection itself may be used
  // on the reader's thread only.
  struct Job {
    int fd;
    std::string request;
    bool closeAfter;
    Peer peer;
  };
  struct Done {
    int fd;
    bool close;
  };

  Loop(GateSettings s, Answer a, Refusal r, std::vector<std::pair<std::string, std::string>> h)
      : settings(std::move(s)), answer(std::move(a)), refusal(std::move(r)), headers(std::move(h)) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
      // With a limit of 1024 descriptors, 1024 - 64 = 960 are left for connections. A limit of 128
      // or less leaves room for 1, which also keeps the subtraction from wrapping below zero.
      const std::size_t room = files.rlim_cur > kOtherFiles * 2 ? files.rlim_cur - kOtherFiles : 1;
      settings.maxConnections = std::min(settings.maxConnections, room);
    }
    // Must exist before the reader starts, which polls it from its first round.
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    reader = std::thread([this] { readAll(); });
    for (std::size_t i = 0; i < std::max<std::size_t>(settings.threads, 1); ++i)
      answerers.emplace_back([this] { answerAll(); });
  }

  // The reader goes first, because it waits for the answers under way and so still needs the
  // answering threads. The eventfd is closed last, when no thread is left to use it.
  ~Loop() {
    stopReading();
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    jobsReady.notify_all();
    for (std::thread& t : answerers) t.join();
    // A socket can be admitted after the reader's last look at the list; it is in no table, so it
    // has to be closed here.
    for (const int fd : std::exchange(admitted, {})) ::close(fd);
    ::close(wake);
  }

  // Makes the reader's poll return at once; otherwise it could take a whole tick to notice a new
  // socket or a finished answer. Several pokes before the reader wakes add up to one wake-up.
  void poke() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
  }

  // The answerers first take every job read whole; the reader then stops and closes the rest.
  void stopReading() {
    {
      std::unique_lock lock(mutex);
      // After a drain the reader is joined already, so the destructor's later call has nothing to
      // do.
      if (!reader.joinable()) return;
      draining = true;
    }
    poke();
    // Joined with the mutex released: the reader takes it in takeNew on its way to the end, and
    // holding it here would block both.
    reader.join();
  }

  void answerAll() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        jobsReady.wait(lock, [this] { return stopping || !jobs.empty(); });
        // Tests the queue and not the flag, so jobs still queued when stopping is set are answered
        // before the thread ends.
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // The time runs from when a thread takes the job, so waiting in the queue does not count but
      // working out the answer does.
      const Clock::time_point writeBy = Clock::now() + std::chrono::seconds(settings.writeSeconds);
      ReadRequest stream(job.fd, job.request, job.peer, writeBy);
      bool clientCloses = false;
      bool ok = false;
      try {
        ok = answer(stream, job.closeAfter, clientCloses);
      } catch (...) {
        ok = false;  // the library answers a route's exception itself; past that, close
      }
      held -= job.request.size();
      {
        const std::lock_guard lock(mutex);
        // The descriptor is only reported, not closed. Closed here, its number could be given to a
        // new socket while the reader's table still holds the old connection under it.
        done.push_back({job.fd, !ok || job.closeAfter || clientCloses});
      }
      poke();
    }
  }

  // --- the reader's own, on its thread alone ---

  void readAll() {
    for (;;) {
      takeNew();
      if (draining && busy == 0) break;
      std::vector<pollfd> waits{{wake, POLLIN, 0}};
      const bool roomy = buffered() < settings.maxBufferedBytes;
      for (const auto& [fd, c] : connections) {
        // An answering connection is left out, so requests sent behind the current one stay in the
        // socket. Polled but not read, they would make every poll return at once.
        if (c.phase == Phase::Answering) continue;
        // Past the buffer's bound a body waits for room; its deadline still runs.
        if (!roomy && (c.phase == Phase::Length || c.phase == Phase::Chunked)) continue;
        waits.push_back({fd, POLLIN, 0});
      }
      // The timeout lets deadlines run out even when no socket has anything to report.
      if (::poll(waits.data(), waits.size(), kTickMillis) < 0 && errno != EINTR) break;
      if (waits[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
      }
      // Entry 0 is the eventfd. Errors and hang-ups also lead to readFrom, where recv tells what
      // happened.
      for (std::size_t i = 1; i < waits.size(); ++i) {
        if (waits[i].revents) readFrom(waits[i].fd);
      }
      mindDeadlines();
    }
    for (auto& [fd, c] : connections) ::close(fd);
    connections.clear();
  }

  // Counts requests handed over as well as bytes still being gathered, so a backlog of unanswered
  // jobs also holds back the reading of bodies.
  std::size_t buffered() const {
    std::size_t bytes = held;
    for (const auto& [fd, c] : connections) bytes += c.in.size() + c.body.size();
    return bytes;
  }

  void takeNew() {
    std::vector<int> fresh;
    std::vector<Done> finished;
    {
      const std::lock_guard lock(mutex);
      // The lists are swapped out and worked on after the lock is released: progress below can
      // reach dispatch, which locks the same mutex and would deadlock.
      fresh.swap(admitted);
      finished.swap(done);
    }
    // Finished connections come before new ones, so those closed here make room under
    // maxConnections for the sockets entering next.
    for (const Done& d : finished) {
      --busy;
      const auto it = connections.find(d.fd);
      if (it == connections.end()) continue;
      Connection& c = it->second;
      ++c.answered;
      if (d.close || draining) {
        closeNow(d.fd);
        continue;
      }
      c.phase = Phase::Head;
      c.started = false;
      c.since = Clock::now();
      // Bytes already in c.in were taken from the socket, so poll would not report them; they have
      // to be looked at now.
      progress(c);  // a request sent behind it is answered next
    }
    for (const int fd : fresh) enter(fd);
    if (draining) {
      // Nothing more is read: what is not being answered is closed.
      std::vector<int> idle;
      for (const auto& [fd, c] : connections) {
        if (c.phase != Phase::Answering) idle.push_back(fd);
      }
      // Closed in a second pass, because closeNow erases from the map the loop above walks
      // through.
      for (const int fd : idle) closeNow(fd);
    }
  }

  void enter(int fd) {
    if (draining) {
      ::close(fd);
      return;
    }
    // At the limit, the connection idle longest gives way to the new one.
    if (connections.size() >= settings.maxConnections && !closeLongestIdle()) {
      ::close(fd);  // every one is busy with a request: this one waits its turn elsewhere
      return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Turns off the delay TCP may put on small writes while earlier ones are unacknowledged.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection c;
    c.fd = fd;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      addressOf(address, c.peer.remoteIp, c.peer.remotePort);
    // getpeername has overwritten length with the size of the address it stored, so the full size
    // is set again.
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      addressOf(address, c.peer.localIp, c.peer.localPort);
    c.since = Clock::now();
    connections.emplace(fd, std::move(c));
    // The new connection counts as idle too, but its wait began last, so older ones are closed
    // before it.
    keepIdleBounded();
  }

  static bool isIdle(const Connection& c) { return c.phase == Phase::Head && !c.started; }

  bool closeLongestIdle() {
    auto longest = connections.end();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
      if (isIdle(it->second) &&
          (longest == connections.end() || it->second.since < longest->second.since))
        longest = it;
    }
    if (longest == connections.end()) return false;
    closeNow(longest->first);
    return true;
  }

  void keepIdleBounded() {
    std::size_t idle = 0;
    for (const auto& [fd, c] : connections) {
      if (isIdle(c)) ++idle;
    }
    // With maxIdle at 64 and 66 idle, two are closed. The count is compared first, so nothing is
    // closed within the bound.
    for (; idle > settings.maxIdle && closeLongestIdle(); --idle) {
    }
  }

  // Destroys the Connection, so a reference to it must not be used afterwards. The number is taken
  // by value because it may come from the entry being erased.
  void closeNow(int fd) {
    ::close(fd);
    connections.erase(fd);
  }

  void readFrom(int fd) {
    const auto it = connections.find(fd);
    if (it == connections.end()) return;
    Connection& c = it->second;
    char buffer[kReadChunk];
    // One turn takes at most 4 × 64 KiB = 256 KiB; what remains stays in the socket, and the next
    // poll reports it again.
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      // A return of 0 means the client has ended its sending, so a request that is only partly
      // here is dropped with the connection.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        closeNow(fd);
        return;
      }
      if (n < 0) return;
      if (c.phase == Phase::Closing) continue;  // dropped: only the refusal's delivery is waited on
      c.lastByte = Clock::now();
      c.in.append(buffer, static_cast<std::size_t>(n));
      if (!progress(c) || c.phase == Phase::Answering) return;
    }
  }

  // Takes what it can of the connection's bytes: false once the connection is closed or closing.
  bool progress(Connection& c) {
    if (c.phase == Phase::Head) {
      if (c.in.empty()) return true;
      if (!c.started) {
        c.started = true;
        // From here since measures the request and no longer the idle wait. lastByte is renewed as
        // well, because bytes read behind an earlier request may have lain here while that one was
        // answered.
        c.since = c.lastByte = Clock::now();
        // Clears what the previous request left, or a refusal for an oversized head would report
        // that request's method and target.
        c.framing = RequestFraming{};
      }
      const std::optional<std::size_t> end = headEnd(c.in);
      if (!end) {
        if (c.in.size() <= settings.bounds.maxHeadBytes) return true;
        return refuse(c, 431, "the request's headers are too large");
      }
      c.framing = frameRequest(std::string_view(c.in).substr(0, *end), settings.bounds);
      // What stays in c.in is the start of the body or, without a body, the next request.
      c.in.erase(0, *end);
      if (c.framing.refusal) return refuse(c, c.framing.refusal, c.framing.reason);
      c.body.clear();
      if (c.framing.body == RequestFraming::Body::None) return dispatch(c);
      if (c.framing.expectsContinue) {
        const std::string_view go = "HTTP/1.1 100 Continue\r\n\r\n";
        // A client that asked for this may hold its body back until it comes.
        [[maybe_unused]] const ssize_t n = ::send(c.fd, go.data(), go.size(), MSG_NOSIGNAL);
      }
      if (c.framing.body == RequestFraming::Body::Length) {
        c.phase = Phase::Length;
      } else {
        c.phase = Phase::Chunked;
        c.chunked.emplace(settings.bounds);
      }
    }
    // Tested afresh rather than as an else, so body bytes that came along with the head are taken
    // in the same call.
    if (c.phase == Phase::Length) {
      // Takes no more than the body lacks: with a length of 10, 4 bytes held and 9 waiting, it
      // takes 6 and leaves 3 for the next request.
      const std::size_t n = std::min(c.framing.length - c.body.size(), c.in.size());
      c.body.append(c.in, 0, n);
      c.in.erase(0, n);
      return c.body.size() == c.framing.length ? dispatch(c) : true;
    }
    if (c.phase == Phase::Chunked) {
      std::size_t used = 0;
      const ChunkedBody::Step step = c.chunked->feed(c.in, used, c.body);
      // Only the bytes the decoder used are removed; the rest stays for its next call or the next
      // request.
      c.in.erase(0, used);
      switch (step) {
        case ChunkedBody::Step::More:
          return true;
        case ChunkedBody::Step::Done:
          return dispatch(c);
        case ChunkedBody::Step::TooLarge:
          return refuse(c, 413, "the body is too large");
        case ChunkedBody::Step::Bad:
          return refuse(c, 400, "the chunked body is malformed");
      }
    }
    return true;
  }

  bool dispatch(Connection& c) {
    Job job{c.fd, std::move(c.framing.head), false, c.peer};
    // The length is that of the decoded body, however it was sent: chunks of 5 and 3 bytes become
    // a Content-Length of 8.
    job.request += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
    job.request += c.body;
    // The swap gives the memory back, where clear would keep the capacity for as long as the
    // connection lives.
    std::string().swap(c.body);
    // answered is raised only when the job comes back, hence the + 1: with a maximum of 100, the
    // request dispatched at answered 99 is the last.
    job.closeAfter = c.answered + 1 >= settings.maxRequestsPerConnection;
    c.phase = Phase::Answering;
    // Added before the job is queued. Otherwise an answering thread could subtract first and wrap
    // the unsigned count, and the size must be read before the job is moved away.
    held += job.request.size();
    ++busy;
    {
      const std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    jobsReady.notify_one();
    return true;
  }

  // Answers the refusal, then reads the connection a while longer without keeping its bytes.
  bool refuse(Connection& c, int status, const std::string& reason) {
    Refused refused{status,
                    reason,
                    c.framing.method,
                    c.framing.target,
                    c.framing.head,
                    c.peer.remoteIp,
                    std::chrono::duration<double, std::milli>(Clock::now() - c.since).count()};
    // A head that never ended was not framed, so the raw bytes stand in for it, cut to the bound.
    if (refused.head.empty()) refused.head = c.in.substr(0, settings.bounds.maxHeadBytes);
    const Reply reply = refusal(refused);
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) + "\r\n";
    text += "Content-Type: " + reply.contentType + "\r\n";
    text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    text += "Connection: close\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    text += "\r\n" + reply.body;
    // Small enough for the socket's buffer, which is empty: the connection was not answering.
    [[maybe_unused]] const ssize_t n = ::send(c.fd, text.data(), text.size(), MSG_NOSIGNAL);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Phase::Closing;
    // The linger time is counted from here, so a client that goes on sending cannot prolong it.
    c.since = Clock::now();
    std::string().swap(c.in);
    std::string().swap(c.body);
    return false;
  }

  void mindDeadlines() {
    const Clock::time_point now = Clock::now();
    std::vector<int> idleOut;
    // Pointers into a std::map stay valid when other entries are erased, so closing the idle ones
    // first does not disturb these.
    std::vector<Connection*> late;
    for (auto& [fd, c] : connections) {
      if (c.phase == Phase::Answering) continue;
      if (c.phase == Phase::Closing) {
        if (now - c.since > kLingerTime) idleOut.push_back(fd);
      } else if (isIdle(c)) {
        if (now - c.since > std::chrono::seconds(settings.idleSeconds)) idleOut.push_back(fd);
      } else if (now - c.since > std::chrono::seconds(settings.requestSeconds) ||
                 now - c.lastByte > std::chrono::seconds(settings.silenceSeconds)) {
        // Both limits are needed: with each at 10 seconds, a byte every 4 seconds never counts as
        // silence, yet the request is refused once it has taken more than 10.
        late.push_back(&c);
      }
    }
    for (const int fd : idleOut) closeNow(fd);
    for (Connection* c : late) refuse(*c, 408, "the request took too long to come");
  }

  GateSettings settings;
  Answer answer;
  Refusal refusal;
  std::vector<std::pair<std::string, std::string>> headers;
  int wake = -1;

  std::mutex mutex;  // guards what the other threads hand over: admitted, jobs, done, the flags
  std::condition_variable jobsReady;
  std::vector<int> admitted;
  std::deque<Job> jobs;
  std::vector<Done> done;
  // draining ends the reader and turns new sockets away; stopping ends the answering threads and
  // is set only after the reader has been joined.
  bool draining = false;
  bool stopping = false;
  std::atomic<std::size_t> held{0};  // bytes of the requests being answered

  std::map<int, Connection> connections;  // the reader's alone
  std::size_t busy = 0;                   // connections being answered
  std::thread reader;
  std::vector<std::thread> answerers;
};

HttpGate::HttpGate(GateSettings settings, Answer answer, Refusal refusal,
                   std::vector<std::pair<std::string, std::string>> everyAnswersHeaders)
    : loop_(std::make_unique<Loop>(std::move(settings), std::move(answer), std::move(refusal),
                                   std::move(everyAnswersHeaders))) {}

// Defined here because deleting the Loop needs its full type, which the header only declares.
HttpGate::~HttpGate() = default;

void HttpGate::admit(int socket) {
  {
    const std::lock_guard lock(loop_->mutex);
    // Checked under the same lock that sets the flag: once draining, the reader may be gone and
    // would not pick the socket up.
    if (loop_->draining) {
      ::close(socket);
      return;
    }
    loop_->admitted.push_back(socket);
  }
  loop_->poke();
}

// Blocks until the reader has ended. The answering threads stay, waiting for jobs, until the gate
// is destroyed.
void HttpGate::drain() {
  loop_->stopReading();
}

}  // namespace board
