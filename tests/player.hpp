#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "board/grid.hpp"
#include "tests/process.hpp"

namespace sudoku::testing {

// What the game showed that the player did not expect.
class Mismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A player of the built game who keeps its own model of the board, the given
// marks, the counts and the score, and checks every byte the game shows, and
// the step file after every board, against it. Throws Mismatch at the first
// difference.
class Player {
 public:
  // `stepFile` is checked after every board unless `stepFileWorks` is false.
  Player(GameProcess& game, std::filesystem::path stepFile,
         bool stepFileWorks = true);

  // Reads exactly `expected`, or throws Mismatch.
  void expect(std::string_view expected);
  // Types one reply (or several on one line) and counts it.
  void send(const std::string& text);

  void signIn(const std::string& name = "Jucator");
  // From the main menu, with the score at its start.
  void chooseLevel(int level);
  // Reads a freshly cut board of `count` empty cells, cut from the solved
  // board, and the action menu after it.
  void startPuzzle(int count);
  // The add dialogue for 0-based `line` and `column`, answering the check
  // question with `checkReply`.
  void add(int line, int column, int value, const std::string& checkReply);
  // The erase dialogue for 0-based `line` and `column`.
  void erase(int line, int column);
  // Fills every empty cell with its solution; with `detours`, first a wrong
  // value checked and erased, and an erase refused.
  void solve(bool detours);
  // Answers the play-again question.
  void playAgain(bool again);

  // A value other than the solution, one that clashes in the row if the row
  // holds any digit.
  int wrongValue(int line, int column) const;

  Grid board = startingGrid();
  // The last board the game showed, if any.
  std::optional<Grid> lastShown;
  int spaceFree = 0;
  int verif = 0;
  int scor = 0;
  // Replies typed and boards shown so far.
  int replies = 0;
  int boards = 0;

 private:
  void expectBoard();
  void expectStepFile();
  void afterMove();

  GameProcess& game_;
  std::filesystem::path stepFile_;
  bool stepFileWorks_;
  Marks marks_;
  bool solved_ = false;
};

}  // namespace sudoku::testing
