#include <emscripten.h>

#include <cstdint>
#include <optional>

#include "shell/program.h"
#include "web/web_device.h"

// clang-format off
EM_JS(double, web_seed, (), { return Module.page.seed(); });
EM_JS(void, web_program_ended, (int status), { Module.page.ended(status); });
// clang-format on

// The game in a web page: the program on the page's device; the page offers to play again once
// it has ended.
int main() {
  int status = 0;
  {
    WebDevice device;
    // The page's seed (a number in its address) replaces the one the game takes from the clock.
    const double seed = web_seed();
    status = runProgram(device, seed >= 0
                                    ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(seed))
                                    : std::nullopt);
  }
  web_program_ended(status);
  return status;
}
