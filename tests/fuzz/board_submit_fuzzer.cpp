// Any bytes sent to POST /api/tapes, from one of a few addresses at some moment: the answer is
// one of the documented statuses with a JSON body; only a 201 stores anything, and then the tape
// and exactly its runs, every name one the game's entry takes; the same tape sent again is a 200
// with the same runs and stores nothing more. The verifier is the tests' stand-in, which reads
// runs and refusals out of the bytes themselves (the replay has fuzz targets of its own).
#include <nlohmann/json.hpp>

#include "board/run_name.h"
#include "board/submit_handler.h"
#include "fake_tapes.h"
#include "fuzz_support.h"
#include "memory_store.h"

namespace {

board::VerifierPool& pool() {
  static board::VerifierPool verifiers(fakeVerdict, 1, 4);
  return verifiers;
}

nlohmann::json parsed(const board::Reply& reply) {
  nlohmann::json json = nlohmann::json::parse(reply.body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) propertyFailed("the answer is not a JSON object");
  return json;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string address = "10.0.0." + std::to_string(data[0] % 4);
  const double at = data[1];
  const std::string_view tape = asText(data + 2, size - 2);

  MemoryStore store;
  board::RateLimiter limiter({6, 2, 3});
  board::SubmitPolicy policy;
  policy.maxTapeBytes = 2048;
  board::SubmitHandler handler(store, pool(), limiter, policy);
  const board::Reply reply = handler.handle({address, tape, 1710028800 + data[1] * 3600, at});
  const nlohmann::json body = parsed(reply);
  switch (reply.status) {
    case 201:
      break;
    case 413:
      if (tape.size() <= policy.maxTapeBytes) propertyFailed("413 for a tape within the limit");
      [[fallthrough]];
    case 422:
    case 429:
    case 503:
      if (store.tapeCount() != 0) propertyFailed("a refused tape was stored");
      if (!body.contains("error") || !body["error"].is_string())
        propertyFailed("a refusal without its message");
      return 0;
    default:
      propertyFailed("status " + std::to_string(reply.status));
  }
  const verify::Verdict verdict = fakeVerdict(tape);
  if (store.tapeCount() != 1 || store.runCount() != verdict.runs.size())
    propertyFailed("a 201 did not store the tape and its runs");
  if (store.tape(verdict.digest) != std::string(tape)) propertyFailed("the tape stored differs");
  for (const verify::Run& run : store.runsOfTape(verdict.digest)) {
    if (!board::gameTakesName(run.name)) propertyFailed("a name the game cannot type was stored");
  }
  if (body["runs"].size() != verdict.runs.size()) propertyFailed("the 201 lists other runs");
  const board::Reply again = handler.handle({"10.0.0.9", tape, 1710028800 + data[1] * 3600, at});
  if (again.status != 200 || parsed(again)["runs"] != body["runs"])
    propertyFailed("the same tape again is not a 200 with the same runs");
  if (store.tapeCount() != 1 || store.runCount() != verdict.runs.size())
    propertyFailed("the same tape again stored more");
  return 0;
}
