#pragma once

#include <string>
#include <string_view>

struct Game;

// scores.dat: ten 20-byte records, row r's name in record 2r-1 and its score in record 2r, each
// the scrambled text padded with plain blanks (or cut to 20 bytes).
inline constexpr const char* kScoreFileName = "scores.dat";
inline constexpr int kScoreRecordSize = 20;
inline constexpr int kScoreRecordCount = 10;

// Added to every stored character code (and taken off again on reading). It is at least the code
// of the blank, so the plain padding blanks read back as blanks, and 'z' + 128 = 250 still fits a
// byte. Every scrambled letter, digit and blank is a byte above 127.
inline constexpr int kScrambleOffset = 128;

std::string scrambleText(std::string_view text);
std::string unscrambleText(std::string_view text);

// Takes into the table every record the file has (a record starting with byte 0 counts as
// missing), puts in a row whose save failed (unsavedRank) by the name entry's ranking, then
// leaves the file holding all ten records and whatever it held past them. A failure throws
// std::runtime_error naming the file and the system's reason ("not a regular file" for a FIFO,
// socket or device, which is never waited on).
void mergeScoreFile(Game& game);

// Writes the table as the file holds it at this moment, with the game's row (the row newRank
// names, when one was entered, else the one unsavedRank names) put in by the name entry's
// ranking, and makes that the table in memory; a row the file holds as the table would write it
// keeps its text, so that a save that changes nothing leaves the file's bytes as they were. The
// file is read and written in one step of the device, so that copies of the game sharing the
// file keep each other's rows. The save guards
// itself: any failure leaves the old file as it was, reports "moldrake: scores.dat: REASON" on
// the error stream and returns false, the table in memory unchanged but for unsavedRank, which
// names the row until a read-and-write of the file succeeds.
bool saveScoreFile(Game& game);
