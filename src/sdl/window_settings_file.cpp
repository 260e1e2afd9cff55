/*
 * Turns a window's size and state into a short key = value text and back, and keeps that text in a
 * file in the settings folder. Reading goes from the path through a bounded buffer to
 * parseWindowSettings, which takes the whole text or nothing; startingWindow accepts such a
 * result, or its absence, and fits it to the desktop. Writing formats the settings into a new file
 * beside the old one and renames it into place.
 */
#include "sdl/window_settings_file.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "files/file_places.h"

namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> sideFrom(std::string_view value, int smallest) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The number must fill the value: "640px" stops at the p and is refused, as are an empty value
  // and one too large for an int.
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  if (number < smallest || number > kMaxWindowSide) return std::nullopt;
  return number;
}

// The window's file in `folder`; empty when the folder is.
std::filesystem::path fileIn(const std::filesystem::path& folder) {
  // An empty folder stays an empty path, which writeWindowSettings refuses, rather than becoming a
  // window.conf in the working directory.
  return folder.empty() ? folder : folder / "window.conf";
}

}  // namespace

WindowSettings startingWindow(const std::optional<WindowSettings>& remembered, int desktopWidth,
                              int desktopHeight) {
  const bool known = desktopWidth > 0 && desktopHeight > 0;
  if (remembered) {
    WindowSettings window = *remembered;
    if (known) {
      // The upper bound is raised to the minimum because std::clamp needs its low bound not above
      // its high one. A remembered width of 1024 becomes 800 on an 800-wide desktop, but 320 on a
      // 300-wide one.
      window.width =
          std::clamp(window.width, kMinWindowWidth, std::max(desktopWidth, kMinWindowWidth));
      window.height =
          std::clamp(window.height, kMinWindowHeight, std::max(desktopHeight, kMinWindowHeight));
    }
    return window;
  }
  int factor = 3;
  // Both sides must fit: on 800x600, factor 3 needs 960x720, so 2 is taken, giving 640x480. Factor
  // 1 is kept even where it does not fit.
  while (known && factor > 1 && (factor * 320 > desktopWidth || factor * 240 > desktopHeight)) {
    --factor;
  }
  return WindowSettings{factor * 320, factor * 240, false, false};
}

std::optional<WindowSettings> parseWindowSettings(std::string_view text) {
  std::optional<int> width, height;
  std::optional<bool> fullScreen, maximised;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // A last line without a newline uses up the rest; end + 1 would wrap to 0 there and the loop
    // would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    // Testing that the key is still unset sends a repeated one down to the final else, which
    // refuses the text.
    if (key == "width" && !width) {
      width = sideFrom(value, kMinWindowWidth);
      if (!width) return std::nullopt;
    } else if (key == "height" && !height) {
      height = sideFrom(value, kMinWindowHeight);
      if (!height) return std::nullopt;
    } else if (key == "fullscreen" && !fullScreen) {
      if (value != "yes" && value != "no") return std::nullopt;
      fullScreen = value == "yes";
    } else if (key == "maximized" && !maximised) {
      if (value != "yes" && value != "no") return std::nullopt;
      maximised = value == "yes";
    } else {
      return std::nullopt;  // unknown or repeated
    }
  }
  if (!width || !height || !fullScreen) return std::nullopt;
  return WindowSettings{*width, *height, *fullScreen, maximised.value_or(false)};
}

std::string formatWindowSettings(const WindowSettings& settings) {
  std::ostringstream out;
  out << "# The game's window, restored at its next start.\n"
      << "width = " << settings.width << "\n"
      << "height = " << settings.height << "\n"
      << "fullscreen = " << (settings.fullScreen ? "yes" : "no") << "\n"
      << "maximized = " << (settings.maximised ? "yes" : "no") << "\n";
  return out.str();
}

std::filesystem::path windowSettingsPath(const char* xdgConfigHome, const char* home) {
  return fileIn(chooseSettingsFolder(xdgConfigHome, home));
}

std::filesystem::path findWindowSettingsFile() {
  return fileIn(findSettingsFolder());
}

std::optional<WindowSettings> readWindowSettings(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A settings file is a few lines; anything far longer is not one.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A full buffer means 4096 bytes or more, so 4095 is the longest file accepted.
  if (in.gcount() == static_cast<std::streamsize>(text.size())) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parseWindowSettings(text);
}

bool writeWindowSettings(const std::filesystem::path& path, const WindowSettings& settings) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::filesystem::path fresh = path;
  fresh += ".new";
  // Created afresh, never through whatever a stale new file or a link in its name points at.
  std::filesystem::remove(fresh, ec);
#if defined(_WIN32)
  // By its wide name, and binary: the text's LFs stay LFs.
  const int fd =
      ::_wopen(fresh.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
#endif
  if (fd < 0) return false;
  const std::string text = formatWindowSettings(settings);
  // A few bytes: the count fits the unsigned int Windows' write takes.
  bool ok = ::write(fd, text.data(), static_cast<unsigned>(text.size())) ==
            static_cast<ssize_t>(text.size());
  // close comes first in the expression so that it runs even after a failed write, and its own
  // error counts too.
  ok = ::close(fd) == 0 && ok;
  // The rename comes only after a full write and a good close, so a half-written file never
  // replaces the old one. It also sets ec anew, so an error from the earlier remove does not
  // count.
  if (ok) std::filesystem::rename(fresh, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(fresh, ec);
    return false;
  }
  return true;
}
