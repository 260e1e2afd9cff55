#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/game.h"
#include "files/scoped_environment.h"  // for the tests that change the working directory
#include "headless/headless_device.h"
#include "present/colours.h"
#include "present/places.h"
#include "present/screen_services.h"
#include "support/temp_dir.h"

// A whole machine on the headless device, in graphics mode, for tests that draw fixtures onto
// the frame buffer and run one operation of the game on them.
struct TestMachine {
  TestMachine();
  // A run that would wait past an hour of virtual time stops with ScriptEnded.
  static HeadlessDevice::Options options();
  HeadlessDevice device;
  ScreenServices screen;
  Game game;
};

// Fills one of the screen's places with a colour, as a fixture.
inline void fillPlace(ScreenServices& screen, const place::Rect& r, int colour) {
  screen.fillBox(r.x1, r.y1, r.x2, r.y2, colour);
}

std::filesystem::path sourceDir();  // the checkout
std::filesystem::path simBinary();  // moldrake-sim
std::string readFileBytes(const std::filesystem::path& file);

// Whether a write to a pipe whose reader has gone fails (with EPIPE) rather than end the test
// (SIGPIPE): for tests that feed runners which may end before reading all. Windows has no such
// signal: the write just fails there.
void ignoreBrokenPipes(bool ignore);

// Sets the modification time of a file or a folder (fs::last_write_time, which on Windows cannot
// set a folder's).
void setLastWriteTime(const std::filesystem::path& path, std::filesystem::file_time_type at);
