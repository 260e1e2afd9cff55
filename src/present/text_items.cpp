#include "present/text_items.h"

#include <stdexcept>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Steps over a carriage return at `pos`, and the line feed right after it.
void skipLineEnd(std::string_view text, std::size_t& pos) {
  ++pos;
  if (pos < text.size() && text[pos] == kLf) ++pos;
}

std::string readQuoted(std::string_view text, std::size_t& pos) {
  ++pos;  // the opening quote
  const std::size_t close = text.find('"', pos);
  const std::size_t end = close == std::string_view::npos ? text.size() : close;
  std::string item(text.substr(pos, end - pos));
  pos = close == std::string_view::npos ? text.size() : close + 1;
  // The rest of the line after the closing quote, up to a comma or a line end, is not part of it.
  while (pos < text.size() && text[pos] != ',' && text[pos] != kCr) ++pos;
  if (pos < text.size()) {
    if (text[pos] == ',') {
      ++pos;
    } else {
      skipLineEnd(text, pos);
    }
  }
  return item;
}

std::string readUnquoted(std::string_view text, std::size_t& pos) {
  std::string item;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ',') {
      ++pos;
      break;
    }
    if (c == kCr) {
      skipLineEnd(text, pos);
      break;
    }
    ++pos;
    if (c != kLf) item += c;  // a line feed standing alone is dropped
  }
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

}  // namespace

std::vector<std::string> readTextItems(std::string_view text, std::size_t count) {
  std::vector<std::string> items;
  items.reserve(count);
  std::size_t pos = 0;
  while (items.size() < count) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) {
      throw std::runtime_error("input past the end of the file: item " +
                               std::to_string(items.size() + 1) + " of " + std::to_string(count) +
                               " is missing");
    }
    items.push_back(text[pos] == '"' ? readQuoted(text, pos) : readUnquoted(text, pos));
  }
  return items;
}
