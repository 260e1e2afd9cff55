#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "board/board_store.h"

// The board kept in memory, for the server's tests and its fuzz target: the order of the real
// stores (best score first, ties in the order stored; each name's best unless every run is
// asked for; a key listed once, by the first tape that brought it), and a switch that makes it
// unavailable as a database gone away would be.
class MemoryStore : public board::BoardStore {
 public:
  std::atomic<bool> unavailable{false};

  bool storeTape(const std::string& digest, std::string_view tape,
                 const std::vector<verify::Run>& runs, std::int64_t submittedAt) override {
    board::requireRunKeys(runs);
    const std::lock_guard lock(mutex_);
    check();
    if (tapes_.count(digest)) return false;
    tapes_[digest] = Stored{std::string(tape), runs, submittedAt};
    for (const verify::Run& run : runs) {
      if (listedKeys_.insert(run.key).second) listed_.push_back({run, digest, submittedAt});
    }
    runCount_ += runs.size();
    return true;
  }
  std::vector<verify::Run> runsOfTape(const std::string& digest) override {
    const std::lock_guard lock(mutex_);
    check();
    const auto it = tapes_.find(digest);
    return it == tapes_.end() ? std::vector<verify::Run>{} : it->second.runs;
  }
  std::vector<board::ListedRun> board(const board::BoardQuery& query) override {
    const std::lock_guard lock(mutex_);
    check();
    std::vector<board::ListedRun> rows = wholeBoard(query);
    if (rows.size() > static_cast<std::size_t>(query.limit))
      rows.resize(static_cast<std::size_t>(query.limit));
    return rows;
  }
  std::optional<int> place(const std::string& key, const board::BoardQuery& query) override {
    const std::lock_guard lock(mutex_);
    check();
    const std::vector<board::ListedRun> rows = wholeBoard(query);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].run.key == key) return static_cast<int>(row) + 1;
    }
    return std::nullopt;
  }
  std::optional<std::string> tape(const std::string& digest) override {
    const std::lock_guard lock(mutex_);
    check();
    const auto it = tapes_.find(digest);
    if (it == tapes_.end()) return std::nullopt;
    return it->second.tape;
  }
  void requireWritable() override {
    const std::lock_guard lock(mutex_);
    check();
  }

  std::size_t tapeCount() {
    const std::lock_guard lock(mutex_);
    return tapes_.size();
  }
  // Every run stored, listed or not.
  std::size_t runCount() {
    const std::lock_guard lock(mutex_);
    return runCount_;
  }
  std::size_t listedCount() {
    const std::lock_guard lock(mutex_);
    return listed_.size();
  }

 private:
  struct Stored {
    std::string tape;
    std::vector<verify::Run> runs;
    std::int64_t submittedAt = 0;
  };
  // Every row of the query's board, whatever its limit.
  std::vector<board::ListedRun> wholeBoard(const board::BoardQuery& query) const {
    const bool daily = query.kind == board::BoardQuery::Kind::Daily;
    std::vector<board::ListedRun> sorted = listed_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.run.score > b.run.score; });
    std::vector<board::ListedRun> rows;
    std::set<std::string> names;
    for (const board::ListedRun& row : sorted) {
      if (daily && row.run.dailyDate != query.date) continue;
      if ((daily || !query.everyRun) && !names.insert(row.run.name).second) continue;
      rows.push_back(row);
    }
    return rows;
  }
  void check() const {
    if (unavailable) throw board::StoreUnavailable("the database is away");
  }
  std::mutex mutex_;
  std::map<std::string, Stored> tapes_;
  std::vector<board::ListedRun> listed_;
  std::set<std::string> listedKeys_;
  std::size_t runCount_ = 0;
};
