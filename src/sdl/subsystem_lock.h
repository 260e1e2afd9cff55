#pragma once

#include <mutex>

// SDL's subsystems are the process's, and starting or stopping one is not safe beside another
// thread doing the same: the window's video and the audio device's sound share SDL's state (its
// session-bus connection, its count of users of each subsystem). The sound is opened on the
// audio's own thread while the game's thread opens and closes the window, so every start and stop
// of a subsystem, the opening and closing of the audio device and the making and destroying of the
// window are done holding this lock. It is never held while waiting for another thread that could
// want it (the audio's helper is joined without it).
std::mutex& sdlSubsystemLock();
