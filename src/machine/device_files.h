#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "machine/file_answer.h"

// From the score file's bytes as they are now, the bytes to write over its start.
using ScoreFileUpdate = std::function<std::string(std::string_view now)>;

// Files: the data files and the score file, each a plain name (no folder part), in the folder
// the device keeps it in. A name reaches the entry equal to it ignoring ASCII case, the first in
// byte order when several are ("FONT.DAT" before "font.dat"), so every caller reaches the same
// one. Only a regular file (or a link to one) is read; anything else is refused, never waited
// on. Each operation is one call with a plain answer: a fault is in the answer, never thrown,
// except that a replay throws TapeDiverged or ReplayFinished (machine/control_flow.h).
class Files {
 public:
  virtual ~Files() = default;

  // Whether the data file can be read; no bytes.
  virtual FileAnswer findDataFile(std::string_view name) = 0;
  // The whole data file.
  virtual FileAnswer readDataFile(std::string_view name) = 0;
  // Reads the score file and writes update(the bytes it holds now) over its start, in one step
  // that no other copy of the game on this machine comes between, so that two copies sharing one
  // table never lose each other's rows. A missing file reads as no bytes (and is created); a read
  // that fails writes nothing and does not call update. The file keeps whatever it held past the
  // bytes written, and is the whole old file or the whole new one, even after a power loss,
  // wherever the folder lets a new file be made beside it (else the bytes are written in place).
  // A link in its place stays a link: its target is written.
  virtual FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) = 0;
};
