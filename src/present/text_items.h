#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads `count` text items, one after another, the way the font file is read: leading blanks are
// skipped; a quoted item runs to the next double quote (commas and line breaks included) and the
// rest of its line up to a comma or CR LF is dropped; any other item ends at a comma or a carriage
// return (with its line feed), loses its trailing blanks and drops lone line feeds. Items after
// the last one asked for are never read. Throws std::runtime_error when the text ends first.
std::vector<std::string> readTextItems(std::string_view text, std::size_t count);
