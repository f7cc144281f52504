#include <cstdint>
#include <ctime>
#include <ostream>

#include "game/play.hpp"
#include "platform/console_io.hpp"
#include "platform/file_system.hpp"
#include "platform/system.hpp"

int main() {
  // Where it can't, a closed stream's number may become a file's; the game
  // still never keeps a file under one of them.
  (void)sudoku::os::holdStandardStreams();
  // Unguarded, the game still plays; a signal mid-save may then leave its
  // temporary file.
  (void)sudoku::os::guardSaves();
  // The console's own buffers: each wait costs one write and one read, and a
  // failing stream ends the game instead of aborting or going on blind.
  sudoku::ConsoleInput input;
  sudoku::ConsoleOutput output;
  sudoku::ConsoleOutput errorOutput(sudoku::os::standardError());
  std::ostream out(&output);
  std::ostream errors(&errorOutput);
  return sudoku::playGame(
      input, out, errors, [] { return std::int64_t{std::time(nullptr)}; },
      sudoku::realFileSystem());
}
