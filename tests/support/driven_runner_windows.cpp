#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/driven_runner.h"
#include "support/test_support.h"
#include "support/windows_child.h"

namespace fs = std::filesystem;

// The runner by CreateProcess (driven_runner.cpp has what both systems share). A thread reads its
// output as it comes (a pipe on Windows cannot be waited on with a deadline); the test's waits
// wait on what it has read.
struct DrivenRunner::Child {
  HANDLE process = nullptr;
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  std::mutex lock;
  std::condition_variable more;
  std::string read;    // what the thread has read and the test not yet taken
  bool ended = false;  // the output's end: the runner has ended
  std::thread reader;

  void readAll() {
    char bytes[4096];
    DWORD got = 0;
    while (ReadFile(out, bytes, sizeof bytes, &got, nullptr) && got > 0) {
      const std::lock_guard<std::mutex> held(lock);
      read.append(bytes, got);
      more.notify_all();
    }
    const std::lock_guard<std::mutex> held(lock);
    ended = true;
    more.notify_all();
  }
};

DrivenRunner::DrivenRunner(const fs::path& folder, const std::string& id)
    : err_(folder / ("err." + id)), child_(std::make_unique<Child>()) {
  HANDLE inRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &child_->in, nullptr, 0)) return;
  if (!CreatePipe(&child_->out, &outWrite, nullptr, 0)) {
    CloseHandle(inRead);
    return;
  }
  HANDLE err = windows_child::fileToWrite(err_);
  child_->process = windows_child::start({simBinary().string(), "--seed", "1", "-"}, folder, inRead,
                                         outWrite, err);
  CloseHandle(inRead);
  CloseHandle(outWrite);  // so the output ends when the runner does
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  child_->reader = std::thread([child = child_.get()] { child->readAll(); });
}

DrivenRunner::~DrivenRunner() {
  if (child_->in) CloseHandle(child_->in);
  if (status_ == kRunning)
    status_ = windows_child::finish(child_->process, std::chrono::minutes(2));
  if (child_->reader.joinable()) child_->reader.join();
  if (child_->out) CloseHandle(child_->out);
}

void DrivenRunner::send(const std::string& lines) const {
  DWORD written = 0;
  // It ended: the checks say so.
  WriteFile(child_->in, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

int DrivenRunner::finish() {
  if (child_->in) CloseHandle(child_->in);
  child_->in = nullptr;
  while (readSome(deadlineIn(std::chrono::seconds(130)))) {
  }
  if (status_ == kRunning)
    status_ = windows_child::finish(child_->process, std::chrono::minutes(2));
  if (child_->reader.joinable()) child_->reader.join();
  return status_;
}

bool DrivenRunner::readSome(Deadline until) {
  std::unique_lock<std::mutex> held(child_->lock);
  child_->more.wait_until(held, until, [&] { return !child_->read.empty() || child_->ended; });
  if (child_->read.empty()) return false;
  output_ += child_->read;
  child_->read.clear();
  return true;
}

void DrivenRunner::record(int raw) {
  status_ = raw;
}
