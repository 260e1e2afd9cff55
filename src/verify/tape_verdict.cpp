#include "verify/tape_verdict.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/game.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "program_version.h"
#include "shell/program.h"
#include "tapes/tape_format.h"
#include "tapes/tape_reader.h"
#include "tapes/token_source.h"
#include "verify/bounded_replay.h"
#include "verify/run_collector.h"
#include "verify/tape_digest.h"

namespace verify {

namespace {

// A score file the game writes is its ten names and scores, 200 bytes; a longer file keeps what
// lies past them, but nothing the game does makes it longer, and a player's is never twenty
// times that. The tape keeps the file's bytes, and the board keeps the tape.
constexpr std::size_t kMaxScoreFileBytes = 4096;
// A file's name as asked or as the folder spells it, or the reason an operation failed (with
// the folder it looked in): never longer than a path may be.
constexpr std::size_t kMaxFileTextBytes = 4096;

// Rounds down to whole seconds: 1999999 gives "1 s", and the default four hours give "14400 s".
std::string seconds(std::uint64_t micros) {
  return std::to_string(micros / 1000000) + " s";
}

// Why a file answer is larger than any the game is given, or "".
std::string oversizedFileAnswer(const tapes::FileCall& call) {
  const FileAnswer& a = call.answer;
  if (a.bytes.size() > kMaxScoreFileBytes) {
    return "holds " + std::to_string(a.bytes.size()) + " bytes of " + a.name + ", more than the " +
           std::to_string(kMaxScoreFileBytes) + " a score file replayed here may be";
  }
  for (const std::string* text : {&call.asked, &a.name, &a.error}) {
    if (text->size() > kMaxFileTextBytes) {
      return "holds a file's name or reason of " + std::to_string(text->size()) +
             " bytes, more than the " + std::to_string(kMaxFileTextBytes) +
             " one replayed here may be";
    }
  }
  return "";
}

// The first file answer on a tape larger than any the game is given, said as a refusal, as the
// tape is scanned.
class OversizedFileAnswers {
 public:
  void operator()(const tapes::Token& token) {
    if (tapes::isNote(token.kind)) return;
    ++answer_;
    if (!token.file || !first_.empty()) return;
    const std::string why = oversizedFileAnswer(*token.file);
    if (!why.empty()) first_ = "the tape's answer " + std::to_string(answer_) + " " + why;
  }
  const std::string& first() const { return first_; }

 private:
  std::uint64_t answer_ = 0;
  std::string first_;
};

// Why a tape that reads as one may not be played here, or "".
std::string refusalBeforePlay(const tapes::Tape& tape, const std::string& oversized) {
  if (!tape.end) {
    return "the tape is cut short: it holds " + std::to_string(tape.tokenCount) +
           " answers and no end (the recording stopped before its end)";
  }
  if (tape.header.programVersion != kProgramVersion) {
    return "the tape was recorded by version " + tape.header.programVersion +
           ", and this is version " + kProgramVersion;
  }
  return oversized;
}

// What a verifier keeps between its replays: none for a tape verified alone.
struct Kept {
  std::shared_ptr<DataFileCache> dataFiles;
  std::shared_ptr<tapes::DataDigests> dataDigests;
};

// Plays the tape (read whole already, `recorded` without its tokens) from its bytes, and fills in
// the runs, or says why it stopped.
void replay(std::string_view bytes, const tapes::Tape& recorded, const FilePlaces& places,
            const Limits& limits, const Kept& kept, Verdict& verdict) {
  HeadlessDevice::Options shellOptions;
  shellOptions.files = places;
  shellOptions.dataCache = kept.dataFiles;
  HeadlessDevice shell(shellOptions);
  tapes::TokenStream tokens(bytes, limits.maxTapeMemory);
  BoundedReplayDevice device(recorded, tokens, shell, limits.maxGameMicros,
                             limits.maxAnswersPerMinute, kept.dataDigests);
  const std::uint64_t seed = recorded.header.seed.value_or(0);
  auto screen = std::make_unique<ScreenServices>(device, recorded.header.seed);
  auto game = std::make_unique<Game>(*screen);
  RunCollector collector([&device] { return device.lastReadingMicros(); }, seed);
  tapes::ReplayEnd end;
  try {
    end = tapes::replayProgram(recorded, device, [&] { return runScreens(*game, &collector); });
  } catch (const GameTimeSpent&) {
    verdict.message = "the tape plays for more than the " + seconds(limits.maxGameMicros) +
                      " of game time a replay here may take";
    return;
  } catch (const AnswersTooDense&) {
    verdict.message = "the tape gives more answers than the " +
                      std::to_string(limits.maxAnswersPerMinute) +
                      " a minute of its clock a replay here may take";
    return;
  }
  if (!end.failure.empty()) {
    verdict.message = end.failure;
    return;
  }
  if (collector.runs().empty()) {
    verdict.message = "the tape holds no finished game with a name entry";
    return;
  }
  verdict.runs = collector.runs();
  verdict.accepted = true;
}

Verdict verdictOf(std::string_view bytes, const FilePlaces& places, const Limits& limits,
                  const Kept& kept, bool takeDigest) {
  Verdict verdict;
  try {
    if (takeDigest) verdict.digest = tapeDigest(bytes);
    // Counted before anything is made of them: a few bytes may claim millions of answers.
    const std::uint64_t claimed = tapes::claimedAnswers(bytes);
    if (claimed > limits.maxAnswers) {
      verdict.message = "the tape holds " + std::to_string(claimed) + " answers, more than the " +
                        std::to_string(limits.maxAnswers) + " a replay here may take";
      return verdict;
    }
    // Read whole, to refuse a damaged tape before it plays, but not kept: the replay reads the
    // answers again as it comes to them, in the memory of a chunk.
    tapes::Tape recorded;
    OversizedFileAnswers oversized;
    try {
      recorded = tapes::scanTape(bytes, oversized, limits.maxTapeMemory);
    } catch (const tapes::TapeError& e) {
      verdict.message = e.what();
      return verdict;
    }
    verdict.version = recorded.header.programVersion;
    verdict.message = refusalBeforePlay(recorded, oversized.first());
    if (!verdict.message.empty()) return verdict;
    replay(bytes, recorded, places, limits, kept, verdict);
  } catch (const std::bad_alloc&) {
    verdict.message = "the tape needs more memory than this machine can give it";
  } catch (const std::exception& e) {
    verdict.message = std::string("the tape cannot be verified: ") + e.what();
  } catch (const ControlTransfer&) {
    verdict.message = "the replay of the tape stopped before its end";
  }
  if (!verdict.message.empty()) {
    verdict.accepted = false;
    verdict.runs.clear();
  }
  return verdict;
}

}  // namespace

Verdict verifyTape(std::string_view bytes, const FilePlaces& places, const Limits& limits) {
  return verdictOf(bytes, places, limits, {}, true);
}

TapeVerifier::TapeVerifier(FilePlaces places, Limits limits)
    : places_(std::move(places)),
      limits_(limits),
      dataFiles_(std::make_shared<DataFileCache>()),
      dataDigests_(std::make_shared<tapes::DataDigests>()) {}

Verdict TapeVerifier::verify(std::string_view tape) const {
  return verdictOf(tape, places_, limits_, {dataFiles_, dataDigests_}, true);
}

Verdict TapeVerifier::verifyOfKnownDigest(std::string_view tape) const {
  return verdictOf(tape, places_, limits_, {dataFiles_, dataDigests_}, false);
}

}  // namespace verify
