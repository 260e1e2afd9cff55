#pragma once

// The program's version, as a tape names the build that recorded it.
inline constexpr const char* kProgramVersion = "0.1.0";
