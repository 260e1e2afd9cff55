#include "verify/played_key.h"

#include <array>
#include <cstring>

#include "core/game.h"
#include "present/places.h"
#include "program_version.h"
#include "verify/tape_digest.h"

namespace verify {

namespace {

void putNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void putSigned(std::string& out, int value) {
  putNumber(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void putText(std::string& out, const std::string& text) {
  putNumber(out, text.size());
  out += text;
}

std::uint64_t littleEndWord(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

std::uint64_t rotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// Keys of this kind, apart from any other digest of the same bytes.
constexpr char kScheme[] = "moldrake game steps 1";

}  // namespace

std::uint64_t wellDigest(const Frame& frame) {
  constexpr place::Rect well = place::kWell;
  constexpr int kWidth = well.x2 - well.x1 + 1;
  static_assert(kWidth % 8 == 0, "the well's rows are read as whole words");
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  // Every shape that ends takes one, so it must be cheap: four lanes that do not wait on each
  // other. The rotation carries each product's high bits down, where a plain multiply would
  // leave a change in a word's top bit in the top bit alone.
  std::array<std::uint64_t, 4> lanes = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL,
                                        0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
  constexpr int kWords = kWidth / 8;
  for (int y = well.y1; y <= well.y2; ++y) {
    const std::uint8_t* row = frame.data() + y * kScreenWidth + well.x1;
    for (int w = 0; w < kWords; ++w) {
      std::uint64_t& lane = lanes[static_cast<std::size_t>(w) % lanes.size()];
      lane = rotateLeft((lane ^ littleEndWord(row + 8 * w)) * kPrime, 29);
    }
  }
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  for (const std::uint64_t lane : lanes) digest = rotateLeft((digest ^ lane) * kPrime, 29);
  return digest;
}

void PlayedKey::gameBegins(std::uint64_t seed, const Game& game) {
  const GameState& s = game.state;
  played_.clear();
  putText(played_, kScheme);
  putText(played_, kProgramVersion);
  putNumber(played_, seed);
  // The settings a game is played with: the level it starts at, the pause of each pass and how
  // many kinds of special cell may come.
  putSigned(played_, s.startLevel);
  putSigned(played_, s.dropDelay);
  putSigned(played_, s.specialKindLimit);
}

void PlayedKey::shapeEnded(const Game& game) {
  const GameState& s = game.state;
  putNumber(played_, wellDigest(game.screen.frame()));
  // After a landing this is the next shape at its start; at the end of a game, the one that fell.
  for (const int value : {s.pieceType, s.pieceX, s.pieceY, s.rotation, s.specialKind, s.specialCell,
                          s.score, s.level, s.rowsTotal})
    putSigned(played_, value);
  // The fast-drop steps the shape was given, as the sum the score takes them from.
  std::uint32_t dropBits = 0;
  static_assert(sizeof dropBits == sizeof s.dropBonus);
  std::memcpy(&dropBits, &s.dropBonus, sizeof dropBits);
  putNumber(played_, dropBits);
}

std::string PlayedKey::key() const {
  return tapeDigest(played_);
}

}  // namespace verify
