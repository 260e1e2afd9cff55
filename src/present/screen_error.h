#pragma once

#include <stdexcept>

// A failing screen service: a value out of range, an image off the screen, a file error.
class ScreenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
