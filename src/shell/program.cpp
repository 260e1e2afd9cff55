#include "shell/program.h"

#include <exception>
#include <memory>
#include <string>

#include "core/game.h"
#include "menu/instructions.h"
#include "menu/main_menu.h"
#include "menu/settings.h"
#include "platform/control_flow.h"
#include "platform/device.h"
#include "play/game_over.h"
#include "play/play_loop.h"
#include "scores/scoreboard.h"
#include "shell/fatal_screens.h"
#include "shell/startup.h"

namespace {

Screen runScreen(Game& game, Screen screen) {
  switch (screen) {
    case Screen::Startup:
      return startup(game);
    case Screen::ShowMissingFiles:
      return showMissingFiles(game);
    case Screen::ShowVgaRequired:
      return showVgaRequired(game);
    case Screen::ShowProgramError:
      return showProgramError(game);
    case Screen::GameOverWipe:
      return gameOverWipe(game);
    case Screen::ShowGameOver:
      return showGameOver(game);
    case Screen::ShowScoreboard:
      return showScoreboard(game);
    case Screen::ShowScoreTable:
      return showScoreTable(game);
    case Screen::DrawMainMenu:
      return drawMainMenu(game);
    case Screen::RunMainMenu:
      return runMainMenu(game);
    case Screen::SetLevel:
      return setLevel(game);
    case Screen::SetSpeed:
      return setSpeed(game);
    case Screen::ShowInstructions:
      return showInstructions(game);
    case Screen::StartNewGame:
      return startNewGame(game);
    case Screen::PlayGame:
      return playGame(game);
    case Screen::ShapeStart:
      return shapeStart(game);
    case Screen::ExitGame:
      return exitGame(game);
    case Screen::End:
      break;
  }
  return Screen::End;
}

bool isClosingScreen(Screen screen) {
  return screen == Screen::ShowMissingFiles || screen == Screen::ShowVgaRequired ||
         screen == Screen::ShowProgramError || screen == Screen::ExitGame;
}

// The screen of the guard in force; None means the platform's own report.
Screen guardScreen(Guard guard) {
  switch (guard) {
    case Guard::MissingFiles:
      return Screen::ShowMissingFiles;
    case Guard::VgaRequired:
      return Screen::ShowVgaRequired;
    case Guard::General:
      return Screen::ShowProgramError;
    case Guard::None:
      break;
  }
  return Screen::End;
}

}  // namespace

int runScreens(Game& game) {
  Screen next = Screen::Startup;
  for (;;) {
    game.current = next;
    if (next == Screen::End) return game.exitStatus;
    try {
      next = runScreen(game, next);
    } catch (const WindowClosed&) {
      // Closing the window leaves by the normal exit; once that runs, there is no window left.
      next = isClosingScreen(next) ? Screen::End : Screen::ExitGame;
    } catch (const std::exception& error) {
      const Screen guarded = guardScreen(game.guard);
      if (isClosingScreen(next) || guarded == Screen::End) {
        // No guard catches an error here: the platform's own report.
        game.screen.reportError(std::string("moldrake: fatal error: ") + error.what());
        game.exitStatus = 1;
        return game.exitStatus;
      }
      game.lastError = error.what();
      next = guarded;
    }
  }
}

int runProgram(Device& device) {
  // On the heap: the frame buffer and the images are too large for a small stack.
  auto screen = std::make_unique<ScreenServices>(device);
  auto game = std::make_unique<Game>(*screen);
  return runScreens(*game);
}
