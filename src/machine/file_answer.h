#pragma once

#include <stdexcept>
#include <string>

// What a file operation of the device answers: the file's bytes, or why there are none. Plain
// values only, so that an answer can be kept and given again.
struct FileAnswer {
  std::string name;   // the folder entry the name reached, as it is spelt there
  std::string bytes;  // a read's whole file
  // "" when it worked; else the reason ("not a regular file", the system's), then any note of
  // where the file was looked for ("No such file or directory; looked in ...")
  std::string error;
  bool missing = false;  // no such file: the reason is the system's "No such file or directory"
  bool ok() const { return error.empty(); }
};

// A data file that cannot be read: missing, not a regular file, or a read that failed. The text
// is "NAME: reason".
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
