#include "game/play.hpp"

#include "game/console.hpp"
#include "game/login.hpp"
#include "game/menu.hpp"

namespace sudoku {

int playGame(std::istream& in, std::ostream& out, const Clock& clock,
             const StepFile& stepFile) {
  Board board = startingBoard();
  Reader reader(in, out);
  Console console{reader, out, stepFile, clock};
  try {
    login(console);
    read_menu(console, board);
  } catch (const InputEnded&) {
    // Everything shown was flushed before the read that found the end.
  } catch (const InputFailed&) {
    return kExitInputFailed;
  } catch (const OutputFailed&) {
    return kExitOutputFailed;
  }
  return out.flush() ? kExitPlayed : kExitOutputFailed;
}

}  // namespace sudoku
