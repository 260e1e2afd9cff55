#pragma once

// The variable naming the folder the window's settings are kept in, which a test points at a
// temporary folder of its own: XDG_CONFIG_HOME, on Windows LOCALAPPDATA.
#if defined(_WIN32)
inline constexpr const char* kSettingsFolderVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kSettingsFolderVariable = "XDG_CONFIG_HOME";
#endif
