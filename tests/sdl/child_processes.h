#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// What the window device's tests that run other processes (the game, a virtual X server) share.

// The whole file, or "" when it cannot be read.
std::string readAll(const std::filesystem::path& file);

// A new folder under the temporary one, named PREFIX-N, holding the four data files.
std::filesystem::path gameFolder(const std::string& prefix);

// Makes this (forked) process the game's as startGame does, before it runs the program.
void becomeGameProcess(const std::filesystem::path& dir);

// Starts the game on SDL's dummy drivers in `dir`, as a terminal's foreground job (SIGINT,
// SIGTERM and SIGHUP at their defaults): its standard output and error go to out.txt and err.txt
// there, its window file under dir/config. Its process id.
pid_t startGame(const std::filesystem::path& dir);

// Waits for the child to end: its exit status, 128 + the signal that ended it, or -1 when it was
// still running after the bound (it is then killed).
int waitBounded(pid_t pid, std::chrono::seconds bound);

// A virtual X server (Xvfb) of the given screen ("WxHxDEPTH") with no window manager, as a session
// started by hand has. Returns its display (":N"), or "" where there is no Xvfb; `server` is then
// its process, to be ended with endProcess.
std::string startXServer(const std::string& screen, pid_t& server);

// Ends a process started for a test (SIGTERM, then waits); nothing for a pid of 0 or less.
void endProcess(pid_t& pid);
