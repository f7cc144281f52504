#include <ctime>
#include <iostream>

#include "game/play.hpp"

int main() {
  // The game flushes before every wait; unsynced streams keep each flush to
  // one write and each wait to one read.
  std::ios::sync_with_stdio(false);
  return sudoku::playGame(std::cin, std::cout,
                          [] { return std::int64_t{std::time(nullptr)}; });
}
