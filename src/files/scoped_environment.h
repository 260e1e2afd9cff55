#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/process.h"

// Changes the process's environment variables and working directory for the object's lifetime;
// every change is undone when it ends, the last first.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // One variable set to `value`, or removed when it is null.
  ScopedEnvironment(const char* name, const char* value) { set(name, value); }
  // `dir` as the working directory.
  explicit ScopedEnvironment(const std::filesystem::path& dir) { enter(dir); }
  ~ScopedEnvironment() {
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) change->undo();
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const char* name, const char* value) {
    Change change;
    change.variable = name;
    change.value = environmentVariable(name);
    changes_.push_back(std::move(change));
    setEnvironmentVariable(name, value);
  }

  // Throws std::filesystem::filesystem_error when `dir` cannot be entered.
  void enter(const std::filesystem::path& dir) {
    Change change;
    change.dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    changes_.push_back(std::move(change));
  }

 private:
  struct Change {
    std::string variable;              // empty: the change was of the working directory
    std::optional<std::string> value;  // the variable's old value; none when it was not set
    std::filesystem::path dir;         // the old working directory

    void undo() const {
      if (variable.empty()) {
        std::error_code ignored;  // a folder gone meanwhile leaves the process where it is
        std::filesystem::current_path(dir, ignored);
      } else {
        setEnvironmentVariable(variable.c_str(), value ? value->c_str() : nullptr);
      }
    }
  };
  std::vector<Change> changes_;
};
