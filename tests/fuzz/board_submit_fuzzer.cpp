// Any bytes sent to POST /api/tapes, from one of a few addresses at some moment: the answer is
// one of the documented statuses with a JSON body; only a 201 stores anything, and then the tape
// and exactly its runs, every name one the game's entry takes; the same tape sent again is a 200
// with the same runs and stores nothing more. The verifier is the tests' stand-in, which reads
// runs and refusals out of the bytes themselves (the replay has fuzz targets of its own). The
// bytes come framed as a client may send them, by their length, chunked in pieces, or compressed:
// the body read back is the bytes sent, or refused past the limit; a compressed one is refused.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "board/request_framing.h"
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

// The tape as the gate reads it off the wire in `form`; false when it is refused there, as it must.
bool readOffTheWire(std::string_view tape, int form, std::size_t piece, std::size_t limit,
                    std::string& body) {
  std::string head = "POST /api/tapes HTTP/1.1\r\nHost: b\r\n";
  std::string wire;
  if (form == 1) {
    head += "Transfer-Encoding: chunked\r\n";
    for (std::size_t at = 0; at < tape.size(); at += piece) {
      const std::string_view part = tape.substr(at, piece);
      char size[20];
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      wire += size + std::string(part) + "\r\n";
    }
    wire += "0\r\n\r\n";
  } else {
    if (form == 2) head += "Content-Encoding: gzip\r\n";
    head += "Content-Length: " + std::to_string(tape.size()) + "\r\n";
    wire = tape;
  }
  board::RequestBounds bounds;
  bounds.maxBodyBytes = limit;
  const board::RequestFraming framing = board::frameRequest(head + "\r\n", bounds);
  if (form == 2) {
    if (framing.refusal != 415) propertyFailed("a compressed body was not refused");
    return false;
  }
  if (form == 0) {
    if ((framing.refusal == 413) != (tape.size() > limit)) propertyFailed("413 by the length");
    if (framing.refusal != 0 && framing.refusal != 413) propertyFailed("a plain length refused");
    body = wire;  // on to the handler even past the limit: it refuses it again itself
    return true;
  }
  board::ChunkedBody chunked(bounds);
  std::string buffer;
  board::ChunkedBody::Step step = board::ChunkedBody::Step::More;
  for (std::size_t at = 0; at < wire.size() && step == board::ChunkedBody::Step::More;
       at += piece) {
    buffer += wire.substr(at, piece);
    std::size_t used = 0;
    step = chunked.feed(buffer, used, body);
    buffer.erase(0, used);
  }
  if (body.size() > limit) propertyFailed("a chunked body held past the limit");
  if (tape.size() > limit) {
    if (step != board::ChunkedBody::Step::TooLarge) propertyFailed("a chunked body past the limit");
    return false;
  }
  if (step != board::ChunkedBody::Step::Done || body != tape || !buffer.empty())
    propertyFailed("a chunked body read back otherwise");
  return true;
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
  const std::string_view sent = asText(data + 2, size - 2);
  const int form = data[0] / 4 % 3;
  const std::size_t piece = data[0] / 16 + 1;

  MemoryStore store;
  board::RateLimiter limiter({6, 2, 3});
  board::SubmitPolicy policy;
  policy.maxTapeBytes = 2048;
  std::string received;
  if (!readOffTheWire(sent, form, piece, policy.maxTapeBytes, received)) return 0;
  const std::string_view tape = received;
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
