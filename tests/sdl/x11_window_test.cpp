// Google Test first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>
// clang-format off
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
// clang-format on
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_processes.h"
#include "files/scoped_environment.h"
#include "sdl/sdl_device.h"
#include "sdl/window_settings_file.h"
#include "sdl_events.h"
#include "support/condition_wait.h"
#include "support/temp_dir.h"
#include "text_readback.h"

namespace {

constexpr int kScreenW = 1280, kScreenH = 1024;

// The window on a bare X server: Xvfb with no window manager, as a session started by hand is.
class BareX11Test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display =
        startXServer(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24", server);
  }
  static void TearDownTestSuite() {
    if (windowManager > 0) {
      kill(windowManager, SIGTERM);
      waitpid(windowManager, nullptr, 0);
    }
    windowManager = -1;
    endProcess(server);
  }

  void SetUp() override {
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    environment.set("DISPLAY", display.c_str());
    environment.set("SDL_VIDEODRIVER", "x11");
    environment.set("SDL_AUDIODRIVER", "dummy");
    config = configFolder.path();
    environment.set("XDG_CONFIG_HOME", config.c_str());
  }

  struct Geometry {
    int x = -1, y = -1, w = 0, h = 0;
  };
  // Where the X server has the window, whatever SDL believes.
  Geometry serverGeometry(SdlDevice& device) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(device.window(), &info));
    Display* x = info.info.x11.display;
    XSync(x, False);
    XWindowAttributes attributes;
    Geometry g;
    if (!XGetWindowAttributes(x, info.info.x11.window, &attributes)) return g;
    Window child;
    XTranslateCoordinates(x, info.info.x11.window, DefaultRootWindow(x), 0, 0, &g.x, &g.y, &child);
    g.w = attributes.width;
    g.h = attributes.height;
    return g;
  }

  static void pressF11(SdlDevice& device) {
    SDL_Event down = keyDown(SDL_SCANCODE_F11);
    SDL_PushEvent(&down);
    SDL_Event up = keyUp(SDL_SCANCODE_F11);
    SDL_PushEvent(&up);
    device.takeKey();
  }

  inline static pid_t server = -1;
  inline static pid_t windowManager = -1;
  inline static std::string display;
  TempDir configFolder;
  ScopedEnvironment environment;
  std::filesystem::path config;
};

TEST_F(BareX11Test, FullScreenCoversTheDisplayAndGoesBack) {
  SdlDevice device;
  ASSERT_TRUE(device.openGraphics()) << SDL_GetError();
  const Geometry windowed = serverGeometry(device);
  ASSERT_LT(windowed.w, kScreenW);

  const auto start = std::chrono::steady_clock::now();
  pressF11(device);
  const auto took = std::chrono::steady_clock::now() - start;
  std::cout << "full screen on a bare X server took "
            << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << " us\n";
  EXPECT_TRUE(device.fullScreen());
  const Geometry full = serverGeometry(device);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.w, kScreenW);
  EXPECT_EQ(full.h, kScreenH);
  // The picture follows the window: the surface drawn into is the display's size.
  SDL_Surface* surface = SDL_GetWindowSurface(device.window());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->w, kScreenW);

  pressF11(device);
  EXPECT_FALSE(device.fullScreen());
  const Geometry back = serverGeometry(device);
  EXPECT_EQ(back.w, windowed.w);
  EXPECT_EQ(back.h, windowed.h);
  EXPECT_EQ(back.x, windowed.x);
  EXPECT_EQ(back.y, windowed.y);
}

TEST_F(BareX11Test, TheNextStartRestoresSizeAndFullScreen) {
  {
    SdlDevice device;
    ASSERT_TRUE(device.openGraphics());
    // The file is written at once, with the defaults.
    const auto first = readWindowSettings(config / "moldrake" / "window.conf");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->fullScreen);
    SDL_SetWindowSize(device.window(), 700, 500);
    device.takeKey();
    pressF11(device);
    ASSERT_TRUE(device.fullScreen());
  }  // the window closes with the program
  EXPECT_EQ(readWindowSettings(config / "moldrake" / "window.conf"),
            (WindowSettings{700, 500, true}));
  {
    SdlDevice device;
    ASSERT_TRUE(device.openGraphics());
    EXPECT_TRUE(device.fullScreen());
    const Geometry full = serverGeometry(device);
    EXPECT_EQ(full.w, kScreenW);
    EXPECT_EQ(full.h, kScreenH);
    pressF11(device);
    const Geometry windowed = serverGeometry(device);
    EXPECT_EQ(windowed.w, 700);
    EXPECT_EQ(windowed.h, 500);
  }
  EXPECT_EQ(readWindowSettings(config / "moldrake" / "window.conf"),
            (WindowSettings{700, 500, false}));
}

TEST_F(BareX11Test, ABrokenFileGivesTheDefaultWindowAndIsRewritten) {
  const std::filesystem::path file = config / "moldrake" / "window.conf";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "width = 700\nheight = 500\nfullscreen = perhaps\n";
  SdlDevice device;
  ASSERT_TRUE(device.openGraphics());
  EXPECT_FALSE(device.fullScreen());
  const Geometry g = serverGeometry(device);
  EXPECT_EQ(g.w, 960);
  EXPECT_EQ(g.h, 720);
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{960, 720, false}));
}

// The icon's pixels as the desktop's icon file has them, 0xAARRGGBB.
std::vector<std::uint32_t> iconFilePixels(int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string file = std::string(MOLDRAKE_SOURCE_DIR) + "/data/icons/64x64.png";
  std::vector<std::uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
  image.format = PNG_FORMAT_BGRA;  // in memory order, a little-endian 0xAARRGGBB
  pixels.resize(image.width * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST_F(BareX11Test, TheWindowHasTheGamesIcon) {
  SdlDevice device;
  ASSERT_TRUE(device.openGraphics());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(device.window(), &info));
  Display* x = info.info.x11.display;
  const Atom iconAtom = XInternAtom(x, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x, info.info.x11.window, iconAtom, 0, 1 << 20, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  // Width, height, then a pixel each, as longs.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  int width = 0, height = 0;
  const std::vector<std::uint32_t> expected = iconFilePixels(width, height);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(count, 2 + expected.size());
  EXPECT_EQ(values[0], static_cast<unsigned long>(width));
  EXPECT_EQ(values[1], static_cast<unsigned long>(height));
  int differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if ((values[2 + i] & 0xFFFFFFFFu) != expected[i]) ++differing;
  }
  EXPECT_EQ(differing, 0);
  XFree(data);
}

// What the X server shows of a window: its pixels as 0xRRGGBB.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  int green(int x, int y) const {
    return static_cast<int>(pixels[static_cast<std::size_t>(y * width + x)] >> 8 & 0xFF);
  }
};

Screenshot grab(Display* x, Window window) {
  Screenshot shot;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) {
    return shot;
  }
  XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    for (int x0 = 0; x0 < shot.width; ++x0) {
      shot.pixels[static_cast<std::size_t>(y * shot.width + x0)] =
          static_cast<std::uint32_t>(XGetPixel(image, x0, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return shot;
}

TextRows readText(const Screenshot& shot) {
  if (shot.width == 0) return {};
  return readTextCells(inkInWindow(shot.width, shot.height, [&shot](int x, int y) {
                         return shot.green(x, y);
                       }).data());
}

// Kept in the build folder, to be looked at.
void savePng(const Screenshot& shot, const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(shot.width);
  image.height = static_cast<png_uint_32>(shot.height);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory order
  std::vector<std::uint32_t> opaque(shot.pixels);
  for (std::uint32_t& p : opaque) p |= 0xFF000000u;
  png_image_write_to_file(&image, file.c_str(), 0, opaque.data(), 0, nullptr);
}

// The game's top-level window on the server, or 0.
Window gameWindow(Display* x) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name != nullptr) {
      if (std::string(name) == "MolDrake") found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The game started in a folder of its own on the test's X server.
class GameOnX11Test : public BareX11Test {
 protected:
  void SetUp() override {
    BareX11Test::SetUp();
    if (IsSkipped()) return;
    folder = gameDir.path();
    x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    // The game's window may go at any moment; a request about it then fails, and is tried again.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (game > 0) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
    if (x) XCloseDisplay(x);
  }

  void copyData(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::filesystem::copy_file(std::filesystem::path(MOLDRAKE_SOURCE_DIR) / "data" / name,
                                 folder / name);
    }
  }

  void start() {
    game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      if (chdir(folder.c_str()) != 0) _exit(100);
      const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      execl(MOLDRAKE_GAME, MOLDRAKE_GAME, static_cast<char*>(nullptr));
      _exit(101);
    }
  }

  // Screenshots of the game's window until its text screen reads `expected`; the last one taken.
  Screenshot waitForText(const TextRows& expected, const std::function<void()>& meanwhile = {}) {
    Screenshot shot;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (const Window window = gameWindow(x)) {
        shot = grab(x, window);
        if (readText(shot) == expected) return shot;
      }
      if (meanwhile) meanwhile();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the text screen never read as expected";
    return shot;
  }

  // Whether the game's window has left the X server: the server drops a client's windows a moment
  // after the client has gone, so this waits for it (up to 10 s), looking again at each change
  // among the root's windows.
  bool windowGone() {
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    const Deadline until = deadlineIn(std::chrono::seconds(10));
    while (gameWindow(x) != 0) {
      pollfd changed{ConnectionNumber(x), POLLIN, 0};
      if (XPending(x) == 0 && pollUntil(&changed, 1, until) <= 0) return false;
      while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
      }
    }
    return true;
  }

  // The game's exit status, once it has ended (-1 when it is still running after 30 s).
  int waitForEnd() {
    const int ended = processEndFd(game);
    pollfd end{ended, POLLIN, 0};
    const bool done = ended >= 0 && pollUntil(&end, 1, deadlineIn(std::chrono::seconds(30))) > 0;
    if (ended >= 0) close(ended);
    if (!done) return -1;
    int status = 0;
    wait4(game, &status, 0, &usage);
    game = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  std::string file(const char* name) {
    std::ifstream in(folder / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir gameDir;
  std::filesystem::path folder;
  Display* x = nullptr;
  pid_t game = -1;
  rusage usage{};
};

TEST_F(GameOnX11Test, TheMissingFilesScreenShowsInAWindowOfItsOwn) {
  copyData({"BLOCKS.PIC", "FONT.DAT", "INSTRUCT.PIC"});  // no SCREEN.PIC
  const auto started = std::chrono::steady_clock::now();
  start();
  // Under the game's rows, dim, why this folder was taken for the data.
  const std::string why = "SCREEN.PIC: No such file or directory; run folder " + folder.string() +
                          ": it holds BLOCKS.PIC, FONT.DAT, INSTRUCT.PIC";
  const TextRows expected =
      textRows({{12, "the default directory MUST contain the following files:"},
                {13, "BLOCKS.PIC"},
                {14, "SCREEN.PIC"},
                {15, "FONT.DAT"},
                {16, "INSTRUCT.PIC"},
                {25, why.substr(0, 80)}});
  const Screenshot shot = waitForText(expected);
  const auto shown = std::chrono::steady_clock::now();
  savePng(shot, "x11_missing_files.png");
  EXPECT_EQ(waitForEnd(), 1);
  const auto ended = std::chrono::steady_clock::now();
  const auto ms = [](auto d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  // Three seconds of the screen, counted in the PC timer's ticks of about 55 ms (so up to one
  // tick short of the clock's three seconds); the window goes with the program.
  EXPECT_GE(ms(ended - started), 3000 - 55);
  EXPECT_TRUE(windowGone());
  EXPECT_EQ(file("out.txt"),
            "the default directory MUST contain the following files:\nBLOCKS.PIC\nSCREEN.PIC\n"
            "FONT.DAT\nINSTRUCT.PIC\n");
  EXPECT_NE(file("err.txt").find("moldrake: the default directory MUST contain"),
            std::string::npos);
  std::cout << "missing-files screen: shown " << ms(shown - started) << " ms after the start, "
            << ms(ended - shown) << " ms more to the end; the game's CPU time "
            << (usage.ru_utime.tv_sec * 1000 + usage.ru_utime.tv_usec / 1000) << " ms user, "
            << (usage.ru_stime.tv_sec * 1000 + usage.ru_stime.tv_usec / 1000) << " ms system\n";
}

TEST_F(GameOnX11Test, ClosingTheWindowOfAFatalScreenEndsItAtOnce) {
  copyData({"BLOCKS.PIC", "FONT.DAT", "INSTRUCT.PIC"});
  start();
  const std::string why = "SCREEN.PIC: No such file or directory; run folder " + folder.string() +
                          ": it holds BLOCKS.PIC, FONT.DAT, INSTRUCT.PIC";
  waitForText(textRows({{12, "the default directory MUST contain the following files:"},
                        {13, "BLOCKS.PIC"},
                        {14, "SCREEN.PIC"},
                        {15, "FONT.DAT"},
                        {16, "INSTRUCT.PIC"},
                        {25, why.substr(0, 80)}}));
  const auto closed = std::chrono::steady_clock::now();
  // What a window manager sends for the window's close button.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = gameWindow(x);
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(XSendEvent(x, close.xclient.window, False, NoEventMask, &close), 0);
  XFlush(x);
  EXPECT_EQ(waitForEnd(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(2500));
  EXPECT_NE(file("err.txt").find("moldrake: the default directory MUST contain"),
            std::string::npos);
}

TEST_F(GameOnX11Test, TheClosingTextShowsInTheGamesWindow) {
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
  copyData({"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"});
  start();
  // The score file is written at the first "Game Over", on the way to the menu.
  waitUntilExists(folder / "scores.dat", deadlineIn(std::chrono::seconds(30)));
  const Window window = gameWindow(x);
  ASSERT_NE(window, 0u);
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  XSync(x, False);
  // Esc leaves the menu; sent again while the text has not come (before the menu reads keys).
  int sent = 0;
  const auto escape = [&sent] {
    if (sent++ % 10 == 0 && std::system("xdotool key Escape") != 0) ADD_FAILURE() << "xdotool";
  };
  const Screenshot shot = waitForText(textRows({{14, "Thanks for playing MolDrake!"}}), escape);
  savePng(shot, "x11_closing_text.png");
  EXPECT_EQ(waitForEnd(), 0);
  EXPECT_EQ(file("out.txt"), "Thanks for playing MolDrake!\n\n");
}

// From the text call to the text screen on the X server.
TEST_F(BareX11Test, TheTextScreenIsOnTheServerAtOnce) {
  SdlDevice device;
  const auto micros = [](auto d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  };
  const auto t0 = std::chrono::steady_clock::now();
  device.textClear();
  device.textPrint(12, "the default directory MUST contain the following files:");
  device.sleepUntil(device.fineMicros());
  const auto drawn0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(device.textInWindow());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(device.window(), &info));
  Display* x = info.info.x11.display;
  const Screenshot first = grab(x, info.info.x11.window);
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_EQ(readText(first),
            textRows({{12, "the default directory MUST contain the following files:"}}));

  ASSERT_TRUE(device.openGraphics());
  device.closeGraphics();
  const auto t2 = std::chrono::steady_clock::now();
  device.textClear();
  device.textPrint(14, "Thanks for playing MolDrake!");
  device.sleepUntil(device.fineMicros());
  const auto drawn2 = std::chrono::steady_clock::now();
  const Screenshot second = grab(x, info.info.x11.window);
  const auto t3 = std::chrono::steady_clock::now();
  EXPECT_EQ(readText(second), textRows({{14, "Thanks for playing MolDrake!"}}));
  // Presented means sent to the server and synchronised with it; the reading back is slower.
  std::cout << "text screen presented (read back) after " << micros(drawn0 - t0) << " us ("
            << micros(t1 - t0) << ") with a window opened for it, " << micros(drawn2 - t2)
            << " us (" << micros(t3 - t2) << ") in the game's window\n";
}

TEST_F(BareX11Test, TheWindowsClassIsTheApplicationId) {
  SdlDevice device;
  ASSERT_TRUE(device.openGraphics());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(device.window(), &info));
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(info.info.x11.display, info.info.x11.window, &hint), 0);
  EXPECT_STREQ(hint.res_class, "io.github.moldrake.MolDrake");
  EXPECT_STREQ(hint.res_name, "io.github.moldrake.MolDrake");
  XFree(hint.res_name);
  XFree(hint.res_class);
}

// The window under a window manager (openbox) that changes its state by itself, as a desktop's
// keys and menus do; wmctrl asks it to, as those would.
class ManagedX11Test : public BareX11Test {
 protected:
  static void SetUpTestSuite() {
    BareX11Test::SetUpTestSuite();
    if (display.empty() || access("/usr/bin/openbox", X_OK) != 0 ||
        access("/usr/bin/wmctrl", X_OK) != 0) {
      return;
    }
    // It runs its start command once it manages the screen.
    const std::filesystem::path started = std::filesystem::temp_directory_path() /
                                          ("moldrake-openbox-started-" + std::to_string(getpid()));
    std::filesystem::remove(started);
    const std::string startCommand = "touch '" + started.string() + "'";
    windowManager = fork();
    if (windowManager == 0) {
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      setenv("DISPLAY", display.c_str(), 1);
      execl("/usr/bin/openbox", "openbox", "--startup", startCommand.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    waitUntilExists(started, deadlineIn(std::chrono::seconds(10)));
    std::filesystem::remove(started);
    // Running once it names its check window on the root, and done starting once it has laid
    // out the desktop's work area (a window mapped before that may never be reported mapped).
    const std::string check = "DISPLAY=" + display +
                              " wmctrl -m >/dev/null 2>&1 && DISPLAY=" + display +
                              " xprop -root _NET_WORKAREA 2>/dev/null | grep -q =";
    if (std::system(check.c_str()) != 0) windowManager = -1;
  }

  void SetUp() override {
    BareX11Test::SetUp();
    if (windowManager <= 0) GTEST_SKIP() << "no openbox or wmctrl";
    const std::filesystem::path file = config / "moldrake" / "window.conf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "width = 800\nheight = 600\nfullscreen = no\n";
  }

  // Waits, the device following the window system's events meanwhile, until the condition holds.
  template <typename Condition>
  static bool await(SdlDevice& device, Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      device.takeKey();
      SDL_Delay(5);
    }
    return true;
  }

  // The window manager changes the window's state, as asked by wmctrl (`add,fullscreen`...).
  static void windowManagerSets(SdlDevice& device, const std::string& change) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(device.window(), &info));
    const std::string command =
        "wmctrl -i -r " + std::to_string(info.info.x11.window) + " -b " + change;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // On the server, and as the device has seen it.
  bool hasSize(SdlDevice& device, int w, int h) {
    const Geometry g = serverGeometry(device);
    int seenW = 0, seenH = 0;
    SDL_GetWindowSize(device.window(), &seenW, &seenH);
    return g.w == w && g.h == h && seenW == w && seenH == h;
  }
};

TEST_F(ManagedX11Test, AfterTheWindowManagersFullScreenF11LeavesIt) {
  SdlDevice device;
  ASSERT_TRUE(device.openGraphics());
  ASSERT_TRUE(await(device, [&] { return hasSize(device, 800, 600); }));
  windowManagerSets(device, "add,fullscreen");
  // The device takes the change up as the window manager announces it.
  EXPECT_TRUE(await(device, [&] { return device.fullScreen(); }));
  ASSERT_TRUE(await(device, [&] { return hasSize(device, kScreenW, kScreenH); }));

  pressF11(device);  // from full screen, as the window really is: out of it
  EXPECT_TRUE(await(device, [&] { return hasSize(device, 800, 600) && !device.fullScreen(); }))
      << serverGeometry(device).w << "x" << serverGeometry(device).h;

  pressF11(device);
  EXPECT_TRUE(
      await(device, [&] { return hasSize(device, kScreenW, kScreenH) && device.fullScreen(); }));
  // The window manager takes it out again by itself; F11 then goes in.
  windowManagerSets(device, "remove,fullscreen");
  ASSERT_TRUE(await(device, [&] { return hasSize(device, 800, 600) && !device.fullScreen(); }));
  pressF11(device);
  EXPECT_TRUE(await(device, [&] { return hasSize(device, kScreenW, kScreenH); }));
}

TEST_F(ManagedX11Test, MaximisedIsRememberedAsMaximisedWithThePlainSize) {
  const std::filesystem::path file = config / "moldrake" / "window.conf";
  {
    SdlDevice device;
    ASSERT_TRUE(device.openGraphics());
    ASSERT_TRUE(await(device, [&] { return hasSize(device, 800, 600); }));
    windowManagerSets(device, "add,maximized_vert,maximized_horz");
    ASSERT_TRUE(await(device, [&] { return serverGeometry(device).w > 800; }));
  }  // closed while maximised
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{800, 600, false, true}));
  {
    SdlDevice device;
    ASSERT_TRUE(device.openGraphics());
    // Maximised again, within the desktop; the window manager gives back the plain size.
    ASSERT_TRUE(await(device, [&] { return serverGeometry(device).w > 800; }));
    EXPECT_LE(serverGeometry(device).h, kScreenH);
    windowManagerSets(device, "remove,maximized_vert,maximized_horz");
    EXPECT_TRUE(await(device, [&] { return hasSize(device, 800, 600); }))
        << serverGeometry(device).w << "x" << serverGeometry(device).h;
  }
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{800, 600, false, false}));
}

}  // namespace
