#include <ctime>
#include <istream>
#include <ostream>

#include "board/file_system.hpp"
#include "game/console_io.hpp"
#include "game/play.hpp"

int main() {
  sudoku::guardSaves();
  // The console's own buffers: each wait costs one write and one read, and a
  // failing stream ends the game instead of aborting or going on blind.
  sudoku::ConsoleInput input;
  sudoku::ConsoleOutput output;
  std::istream in(&input);
  std::ostream out(&output);
  return sudoku::playGame(in, out,
                          [] { return std::int64_t{std::time(nullptr)}; });
}
