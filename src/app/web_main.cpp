#include <emscripten.h>

#include "shell/program.h"
#include "web/web_device.h"

// clang-format off
EM_JS(void, web_program_ended, (int status), { Module.page.ended(status); });
// clang-format on

// The game in a web page: the program on the page's device; the page offers to play again once
// it has ended.
int main() {
  int status = 0;
  {
    WebDevice device;
    status = runProgram(device);
  }
  web_program_ended(status);
  return status;
}
