#include "support/test_support.h"

#include <csignal>
#include <fstream>
#include <sstream>

HeadlessDevice::Options TestMachine::options() {
  HeadlessDevice::Options o;
  o.stopAtMicros = 3600LL * 1000000;
  return o;
}

TestMachine::TestMachine() : device(options()), screen(device), game(screen) {
  screen.setGraphicsMode();
}

std::filesystem::path sourceDir() {
  return MOLDRAKE_SOURCE_DIR;
}
std::filesystem::path simBinary() {
  return MOLDRAKE_SIM;
}

std::string readFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ignoreBrokenPipes([[maybe_unused]] bool ignore) {
#if defined(SIGPIPE)
  std::signal(SIGPIPE, ignore ? SIG_IGN : SIG_DFL);
#endif
}
