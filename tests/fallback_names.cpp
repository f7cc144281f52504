// Prints the names a save of this process would fall back on when its first
// temporary name is taken, a line each: run twice, it stands for two runs of
// the game.

#include <iostream>

#include "platform/file_system.hpp"

int main() {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    std::cout << sudoku::temporaryName(sudoku::realFileSystem(),
                                       "WriteEasy.txt", attempt)
                     .string()
              << "\n";
  }
  return 0;
}
