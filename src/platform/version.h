#pragma once

// The program's version, as --version prints it and a tape names the build that recorded it
// (the same as the project's VERSION in CMakeLists.txt).
inline constexpr const char* kProgramVersion = "0.1.0";
