#include "tapes/tape_reader.h"

#include <fstream>
#include <iterator>
#include <ostream>

namespace tape {

Tape readTapeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TapeError(file.string() + ": cannot be read");
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw TapeError(file.string() + ": cannot be read");
  try {
    return parseTape(bytes);
  } catch (const TapeError& e) {
    throw TapeError(file.string() + ": " + e.what());
  }
}

std::optional<Tape> readTapeForReplay(const std::filesystem::path& file, std::ostream& err) {
  try {
    return readTapeFile(file);
  } catch (const TapeError& e) {
    err << "moldrake: " << e.what() << '\n';
    return std::nullopt;
  }
}

std::string divergedLine(const Tape& tape, std::uint64_t answer) {
  return "moldrake: the tape ends at answer " + std::to_string(answer) +
         ": it was recorded by version " + tape.header.programVersion;
}

std::string endedEarlyLine(const Tape& tape, std::uint64_t answers) {
  return "moldrake: the program ended at answer " + std::to_string(answers) +
         ", before the tape did: it was recorded by version " + tape.header.programVersion;
}

}  // namespace tape
