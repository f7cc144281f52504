#include "game/play.hpp"

#include "game/console.hpp"
#include "game/login.hpp"
#include "game/menu.hpp"

namespace sudoku {

int playGame(std::streambuf& in, std::ostream& out, std::ostream& errors,
             const Clock& clock, FileSystem& files) {
  Board board = startingBoard();
  Reader reader(in, out);
  StepFile stepFile(files, errors);
  Console console{reader, out, stepFile, files, clock};
  int cutShort = kExitPlayed;
  try {
    login(console);
    read_menu(console, board);
  } catch (const InputEnded&) {
    // Everything shown was flushed before the read that found the end.
  } catch (const InputFailed&) {
    cutShort = kExitInputFailed;
  } catch (const OutputFailed&) {
    cutShort = kExitOutputFailed;
  }
  stepFile.finish();
  if (cutShort != kExitPlayed) return cutShort;
  if (!out.flush()) return kExitOutputFailed;
  return stepFile.holdsLastText() ? kExitPlayed : kExitNotSaved;
}

}  // namespace sudoku
