/*
 * Wires up one game, runs sign-in and then the menus, and turns the way play ended into an exit
 * status. The reader holds the step file, so the flush before each reply also saves a waiting
 * board.
 */
#include "game/play.hpp"

#include "game/login.hpp"
#include "game/menu.hpp"
#include "game/session.hpp"

namespace sudoku {

int playGame(std::streambuf& in, std::ostream& out, std::ostream& errors,
             const Clock& clock, FileSystem& files) {
  Board board = startingBoard();
  StepFile stepFile(files, errors);
  Reader reader(in, out, &stepFile);
  Session session{reader, out, stepFile, files, clock};
  int cutShort = kExitPlayed;
  try {
    login(session);
    read_menu(session, board);
  } catch (const InputEnded&) {
    // Everything shown was flushed before the read that found the end.
  } catch (const InputFailed&) {
    cutShort = kExitInputFailed;
  } catch (const OutputFailed&) {
    cutShort = kExitOutputFailed;
  }
  // Runs after each exception caught above too, so a board still waiting is saved before the
  // status is chosen.
  stepFile.finish();
  if (cutShort != kExitPlayed) return cutShort;
  if (!out.flush()) return kExitOutputFailed;
  return stepFile.holdsLastText() ? kExitPlayed : kExitNotSaved;
}

}  // namespace sudoku
