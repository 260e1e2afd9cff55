#include "platform/sdl/sdl_device.h"
#include "shell/program.h"

int main() {
  SdlDevice device;
  return runProgram(device);
}
