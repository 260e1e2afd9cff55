#pragma once

#include <string_view>

// The 80x25 text screen (rows 1..25) and the error stream. No call here throws.
class TextOutput {
 public:
  virtual ~TextOutput() = default;

  virtual void textClear() = 0;
  virtual void textPrint(int row, std::string_view text) = 0;
  virtual void errorLine(std::string_view line) = 0;
};
