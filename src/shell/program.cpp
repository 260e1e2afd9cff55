#include "shell/program.h"

#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <string>

#include "core/game.h"
#include "machine/control_flow.h"
#include "machine/device.h"
#include "menu/instructions.h"
#include "menu/main_menu.h"
#include "menu/settings.h"
#include "play/game_over.h"
#include "play/play_loop.h"
#include "scores/scoreboard.h"
#include "shell/fatal_screens.h"
#include "shell/screen_watch.h"
#include "shell/startup.h"

namespace {

// Every screen, in the order of ScreenId: its name and the function that runs it.
struct ScreenEntry {
  ScreenId id;
  const char* name;
  ScreenId (*run)(Game& game);
};

constexpr ScreenEntry kScreens[] = {
    {ScreenId::Startup, "startup", startup},
    {ScreenId::ShowMissingFiles, "showMissingFiles", showMissingFiles},
    {ScreenId::ShowVgaRequired, "showVgaRequired", showVgaRequired},
    {ScreenId::ShowProgramError, "showProgramError", showProgramError},
    {ScreenId::FatalPause, "fatalPause", fatalPause},
    {ScreenId::FatalReport, "fatalReport", fatalReport},
    {ScreenId::GameOverWipe, "gameOverWipe", gameOverWipe},
    {ScreenId::ShowGameOver, "showGameOver", showGameOver},
    {ScreenId::ShowScoreboard, "showScoreboard", showScoreboard},
    {ScreenId::ShowScoreTable, "showScoreTable", showScoreTable},
    {ScreenId::EndClosedGame, "endClosedGame", endClosedGame},
    {ScreenId::SaveClosedTable, "saveClosedTable", saveClosedTable},
    {ScreenId::DrawMainMenu, "drawMainMenu", drawMainMenu},
    {ScreenId::RunMainMenu, "runMainMenu", runMainMenu},
    {ScreenId::SetLevel, "setLevel", setLevel},
    {ScreenId::SetSpeed, "setSpeed", setSpeed},
    {ScreenId::ShowInstructions, "showInstructions", showInstructions},
    {ScreenId::StartNewGame, "startNewGame", startNewGame},
    {ScreenId::PlayGame, "playGame", playGame},
    {ScreenId::ShapeStart, "shapeStart", shapeStart},
    {ScreenId::ExitGame, "exitGame", exitGame},
    {ScreenId::ClosingPause, "closingPause", closingPause},
    {ScreenId::LeaveAtOnce, "leaveAtOnce", leaveAtOnce},
    {ScreenId::End, "end", nullptr},  // the loop stops here
};

constexpr bool tableFollowsTheIds() {
  for (std::size_t i = 0; i < std::size(kScreens); ++i) {
    if (static_cast<std::size_t>(kScreens[i].id) != i) return false;
  }
  return std::size(kScreens) == static_cast<std::size_t>(ScreenId::End) + 1;
}
static_assert(tableFollowsTheIds(), "kScreens lists every ScreenId once, in order");

const ScreenEntry* entryOf(ScreenId screen) {
  const auto index = static_cast<std::size_t>(screen);
  return index < std::size(kScreens) ? &kScreens[index] : nullptr;
}

ScreenId runScreen(Game& game, ScreenId screen) {
  const ScreenEntry* entry = entryOf(screen);
  if (entry == nullptr || entry->run == nullptr) return ScreenId::End;
  return entry->run(game);
}

bool isClosingScreen(ScreenId screen) {
  switch (screen) {
    case ScreenId::ShowMissingFiles:
    case ScreenId::ShowVgaRequired:
    case ScreenId::ShowProgramError:
    case ScreenId::FatalPause:
    case ScreenId::FatalReport:
    case ScreenId::ExitGame:
    case ScreenId::ClosingPause:
    case ScreenId::LeaveAtOnce:
      return true;
    default:
      return false;
  }
}

// Where the program goes when the window is closed (or the terminal asks it to stop) while
// `screen` runs. A game ends as Esc would end it, with no waits left: the score as it stands is
// kept when it enters the table. A fatal screen's message and status still go out, at once.
// Anything else leaves at once; a closing screen just ends.
ScreenId afterClose(ScreenId screen) {
  switch (screen) {
    case ScreenId::FatalPause:
      return ScreenId::FatalReport;
    case ScreenId::PlayGame:
    case ScreenId::ShapeStart:
    case ScreenId::GameOverWipe:
    case ScreenId::ShowGameOver:
      return ScreenId::EndClosedGame;
    case ScreenId::ShowScoreTable:
      return ScreenId::SaveClosedTable;
    default:
      return isClosingScreen(screen) ? ScreenId::End : ScreenId::LeaveAtOnce;
  }
}

// The screen of the guard in force; None means the platform's own report.
ScreenId guardScreen(Guard guard) {
  switch (guard) {
    case Guard::MissingFiles:
      return ScreenId::ShowMissingFiles;
    case Guard::VgaRequired:
      return ScreenId::ShowVgaRequired;
    case Guard::General:
      return ScreenId::ShowProgramError;
    case Guard::None:
      break;
  }
  return ScreenId::End;
}

}  // namespace

const char* screenName(ScreenId screen) {
  const ScreenEntry* entry = entryOf(screen);
  return entry != nullptr ? entry->name : "unknown";
}

namespace {

// The loop without a watch: nothing is called between screens (the browser build's waits unwind
// and rewind this loop, so it is kept free of calls it does not need).
struct NoWatch {
  void screenBegins(ScreenId, const Game&) {}
  void screenEnded(ScreenId, ScreenId, const Game&) {}
};

template <class Watch>
int loopOverScreens(Game& game, Watch& watch) {
  ScreenId next = ScreenId::Startup;
  for (;;) {
    game.current = next;
    if (next == ScreenId::End) return game.exitStatus;
    const ScreenId running = next;
    watch.screenBegins(running, game);
    try {
      next = runScreen(game, next);
    } catch (const WindowClosed&) {
      next = afterClose(next);
    } catch (const std::exception& error) {
      const ScreenId guarded = guardScreen(game.guard);
      if (isClosingScreen(next) || guarded == ScreenId::End) {
        // No guard catches an error here: the platform's own report.
        game.screen.reportError(std::string("moldrake: fatal error: ") + error.what());
        game.exitStatus = 1;
        watch.screenEnded(running, ScreenId::End, game);
        return game.exitStatus;
      }
      game.lastError = error.what();
      next = guarded;
    }
    watch.screenEnded(running, next, game);
  }
}

}  // namespace

int runScreens(Game& game, ScreenWatch* watch) {
  if (watch != nullptr) return loopOverScreens(game, *watch);
  NoWatch none;
  return loopOverScreens(game, none);
}

int runProgram(Device& device, std::optional<std::uint64_t> seed) {
  // On the heap: the frame buffer and the images are too large for a small stack.
  auto screen = std::make_unique<ScreenServices>(device, seed);
  auto game = std::make_unique<Game>(*screen);
  return runScreens(*game);
}
