/*
 * Hands out one process-wide mutex, built thread-safely on first call.
 */
#include "sdl/subsystem_lock.h"

std::mutex& sdlSubsystemLock() {
  static std::mutex lock;
  return lock;
}
