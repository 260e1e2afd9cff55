#include <cstring>
#include <iostream>
#include <memory>

#include "platform/sdl/sdl_device.h"
#include "platform/tape/recording_device.h"
#include "platform/tape/replay_device.h"
#include "platform/tape/tape_reader.h"
#include "shell/program.h"

namespace {

// moldrake --record FILE: the game as usual, every answer of the window written to the tape.
int record(SdlDevice& device, const char* file) {
  std::unique_ptr<TapeWriter> writer;
  try {
    writer = std::make_unique<TapeWriter>(file, RecordingDevice::headerFor(device));
  } catch (const std::exception& e) {
    std::cerr << "moldrake: " << e.what() << '\n';
    return 2;
  }
  RecordingDevice recorder(device, *writer);
  const int status = runProgram(recorder);
  writer->finish({tape::TapeEnd::How::Exited, status});
  if (!writer->error().empty()) std::cerr << "moldrake: " << writer->error() << '\n';
  return status;
}

// moldrake --replay FILE: the tape shown in the window at the pace it was recorded; Esc leaves.
int replay(SdlDevice& device, const char* file) {
  tape::Tape recorded;
  try {
    recorded = tape::readTapeFile(file);
  } catch (const tape::TapeError& e) {
    std::cerr << "moldrake: " << e.what() << '\n';
    return tape::kReplayFailed;
  }
  ReplayDevice replayer(recorded, device, {.paced = true});
  try {
    const int status = runProgram(replayer);
    if (!replayer.atEnd()) {
      std::cerr << tape::endedEarlyLine(recorded, replayer.answersGiven()) << '\n';
      return tape::kReplayFailed;
    }
    return status;
  } catch (const ReplayLeft&) {
    return 0;
  } catch (const ReplayFinished&) {
    return 0;
  } catch (const TapeDiverged& e) {
    std::cerr << tape::divergedLine(recorded, e) << '\n';
    return tape::kReplayFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool recording = argc == 3 && std::strcmp(argv[1], "--record") == 0;
  const bool replaying = argc == 3 && std::strcmp(argv[1], "--replay") == 0;
  if (argc != 1 && !recording && !replaying) {
    std::cerr << "usage: moldrake [--record FILE | --replay FILE]\n";
    return 2;
  }
  SdlDevice device;
  if (recording) return record(device, argv[2]);
  if (replaying) return replay(device, argv[2]);
  return runProgram(device);
}
