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
// the step file after every board (once the game has answered a reply typed
// after it), against it. Throws Mismatch at the first difference.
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
  // At the action menu, asks for the rules' reminder and reads it, its
  // board's save done: the game saves a board before it reads the next
  // reply, so once it answers, the step file holds the board shown (or the
  // save has told why not), whatever the test does to the folder next.
  void settle();
  // The board shown last is not checked in the step file: another game's
  // saves have raced it there.
  void leaveStepFileUnchecked() { unchecked_.reset(); }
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
  // A board was shown: its step file is checked once the game answers the
  // next reply.
  void shownBoard();
  void expectStepFile(const Grid& shownThen);
  void afterMove();

  GameProcess& game_;
  std::filesystem::path stepFile_;
  bool stepFileWorks_;
  Marks marks_;
  bool solved_ = false;
  // The board shown last, until the step file is checked for it.
  std::optional<Grid> unchecked_;
  int repliesBeforeBoard_ = 0;
};

}  // namespace sudoku::testing
