#pragma once

#include <string>
#include <string_view>

// The Windows side's conversions: the program keeps its text in UTF-8, Windows' wide calls take
// UTF-16.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The errno value that tells a Windows error (GetLastError) as the C library's calls would.
int errnoFromWindows(unsigned long error);
