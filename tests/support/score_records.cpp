/*
 * Writes and reads the fixed-size records of a score file: storedRecord shapes one text, both
 * storedTable overloads join name and score by it, and storedTexts undoes it through readStored.
 */
#include "support/score_records.h"

namespace {

constexpr std::size_t kRecordBytes = 20;
constexpr int kOffset = 128;

}  // namespace

std::string storedRecord(std::string_view text) {
  std::string record;
  for (const char c : text.substr(0, kRecordBytes)) {
    const int code = static_cast<unsigned char>(c);
    // 'A' (65) is stored as 193; a code of 128 or more is kept, since the sum would pass 255.
    record += static_cast<char>(code < 256 - kOffset ? code + kOffset : code);
  }
  record.resize(kRecordBytes, ' ');
  return record;
}

std::string storedTable(const std::vector<StoredRow>& rows) {
  std::string bytes;
  for (const StoredRow& row : rows) bytes += storedRecord(row.name) + storedRecord(row.score);
  return bytes;
}

std::string storedTable(const HighScoreTable& table) {
  std::string bytes;
  for (const HighScoreRow& row : table.rows)
    bytes += storedRecord(row.name) + storedRecord(row.score);
  return bytes;
}

std::string readStored(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const int code = static_cast<unsigned char>(c);
    text += static_cast<char>(code > kOffset ? code - kOffset : code);
  }
  return text;
}

std::vector<std::string> storedTexts(std::string_view bytes) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    std::string text = readStored(bytes.substr(at, kRecordBytes));
    // A record of blanks alone gives npos, and npos + 1 is 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    texts.push_back(text);
  }
  return texts;
}
