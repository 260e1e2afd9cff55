#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// How the window looked when the game last closed: its size as a plain window (also kept while
// it is maximised or full screen, to go back to), whether it was maximised and whether it was
// full screen. Kept per user beside the other
// desktop programs' settings, never with the game's own files.
struct WindowSettings {
  int width = 0;  // 0: no size remembered, the game picks one for the desktop
  int height = 0;
  bool fullScreen = false;
  bool maximised = false;
  bool operator==(const WindowSettings&) const = default;
};

// The window's smallest and largest remembered size.
inline constexpr int kMinWindowWidth = 320, kMinWindowHeight = 240;
inline constexpr int kMaxWindowSide = 16384;

// The window the game opens on a desktop of the given usable size: the size remembered, made to
// fit; or, with none, 320x200 at 4:3 three times over, or less on a small desktop. A desktop of
// unknown size (0) takes the sizes as they are.
WindowSettings startingWindow(const std::optional<WindowSettings>& remembered, int desktopWidth,
                              int desktopHeight);

// The file's text: one `key = value` a line (width, height, fullscreen and maximized as yes or
// no; maximized may be missing, as in the files of earlier versions, for no); blank lines and
// lines starting with # are skipped. Nothing when any line is broken, a key is unknown, repeated
// or missing, or a value is out of range.
std::optional<WindowSettings> parseWindowSettings(std::string_view text);
std::string formatWindowSettings(const WindowSettings& settings);

// $XDG_CONFIG_HOME/moldrake/window.conf, or HOME/.config/moldrake/window.conf when that is unset
// or not absolute, HOME being the user's home folder (see homeFolder); empty when neither gives
// a folder.
std::filesystem::path windowSettingsPath(const char* xdgConfigHome, const char* home);
// The file on this machine: window.conf in the settings folder findSettingsFolder names (on
// Windows %LOCALAPPDATA%\MolDrake); empty when none.
std::filesystem::path findWindowSettingsFile();

// Reads the file at `path` (nothing when it is missing or broken).
std::optional<WindowSettings> readWindowSettings(const std::filesystem::path& path);
// Replaces the file whole through `path`.new and a rename, creating its folder; false when that
// fails (the old file is then left as it was).
bool writeWindowSettings(const std::filesystem::path& path, const WindowSettings& settings);
