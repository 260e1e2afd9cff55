#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/high_score_table.h"

// scores.dat as the tests write and read it, spelled out here apart from the game's own code: ten
// 20-byte records, a row's name and then its score, each character stored with 128 added (where
// the sum still fits a byte) and the record padded with plain blanks.

struct StoredRow {
  std::string name;
  std::string score;
};

// One record: the text stored, cut or padded to 20 bytes.
std::string storedRecord(std::string_view text);
// The records of the rows, in order: 40 bytes a row, 200 for a whole table.
std::string storedTable(const std::vector<StoredRow>& rows);
std::string storedTable(const HighScoreTable& table);

// The bytes read as the game reads them: 128 taken off every byte above 128, nothing cut.
std::string readStored(std::string_view bytes);
// Each whole record of the bytes, read, its padding blanks cut off.
std::vector<std::string> storedTexts(std::string_view bytes);
