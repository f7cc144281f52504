/*
 * Plays whole games through solveSudoku on scripted replies, then compares the printed text, the
 * score, the free cells and the board with what is expected. The Game helper runs the loop in its
 * constructor and keeps the results for the tests to read; one test calls solveSudoku itself to
 * start with a single free cell. Expected puzzles come from blankedBoard and replies are joined
 * from small pieces, which works only because a given count cuts the same cells each time.
 */
#include "game/game_loop.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using namespace testing::texts;
using testing::blankedBoard;
using testing::fillReplies;
using testing::ScriptedSession;
using testing::shown;

// A game at level 1 played on scripted replies; the replies may run out.
struct Game {
  // The whole game is played here, after the member initialisers have set up the full board and
  // the level-1 count. The loop changes board, spaceFree and scor in place, so they hold the final
  // state even when the replies run out; returned then stays false.
  explicit Game(const std::string& replies, int startScore = kStartScore)
      : scripted(replies), scor(startScore) {
    try {
      solveSudoku(scripted.session(), board, spaceFree, scor);
      returned = true;
    } catch (const InputEnded&) {
    }
  }

  ScriptedSession scripted;
  Board board = startingBoard();
  int spaceFree = kLevelCounts[0];
  int scor;
  bool returned = false;
};

// The first given cell of the first level-1 puzzle, row by row.
std::pair<int, int> givenCell() {
  const Board puzzle = blankedBoard(kLevelCounts[0]);
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      if (puzzle.matrix1[i][j]) return {i, j};
    }
  }
  return {-1, -1};
}

// Action 1, line and column counted from 1, the value 1, and a last 1 that asks for a check. The
// cell is given, so the number of free cells does not change and only the check is paid for.
std::string checkOnGiven() {
  const auto [line, column] = givenCell();
  return "1 " + std::to_string(line + 1) + " " + std::to_string(column + 1) +
         " 1 1\n";
}

std::string eraseGiven() {
  const auto [line, column] = givenCell();
  return "2 " + std::to_string(line + 1) + " " + std::to_string(column + 1) +
         "\n";
}

// A check costs 5 and an erase 1, even a refused one, while a redraw puts the score back to 415.
// The fourth check is paid for like the others: 415 - 4 * 5 = 395.
TEST(GameLoop, ScoreTable) {
  const std::string check = checkOnGiven();
  const struct {
    const char* name;
    std::string replies;
    int scor;
  } cases[] = {
      {"nothing", "", 415},
      {"wrong replies", "7 0 -1 abc 99999999999", 415},
      {"help", "4", 415},
      {"one check", check, 410},
      {"a refused erase", eraseGiven(), 414},
      {"four checks, one past the last", check + check + check + check, 395},
      {"redraw after checks and an erase", check + check + eraseGiven() + "3",
       415},
      {"redraw then a check", "3 " + check, 410},
  };
  for (const auto& c : cases) {
    Game game(c.replies);
    EXPECT_EQ(game.scor, c.scor) << c.name;
  }
}

TEST(GameLoop, RedrawKeepsTheChecksLeft) {
  const std::string check = checkOnGiven();
  // Two of the three checks go before the redraw, so an offer of one must appear. The redraw
  // resets the score but not that number: 415 - 5 = 410.
  Game game(check + check + "3 " + check);
  const std::string out = game.scripted.output();
  EXPECT_NE(out.find(freeAndOffer(10, 1)), std::string::npos);
  EXPECT_EQ(game.scor, 410);
}

TEST(GameLoop, MenuRepliesWithoutAMove) {
  const Grid puzzle = blankedBoard(10).matrix;
  const std::string menu(kActions);
  // 7 is no action, 3 draws the board again and 4 prints the help; the menu follows each of them.
  Game game("7 3 4");
  EXPECT_EQ(game.scripted.output(),
            shown(puzzle) + menu + std::string(kActionWrong) + menu +
                shown(puzzle) + menu + std::string(kActionHelp) + menu);
  EXPECT_EQ(game.scripted.stepFileText(), testing::saved(puzzle));
}

// Each replay cuts as many cells as puzzles were started before it, from the
// solved board, and the score carries over.
TEST(GameLoop, ReplaysCutOneMoreCellEachTime) {
  const std::string check = checkOnGiven();
  // The 1 after a solved puzzle starts the next one. Only the first puzzle spends a check, so all
  // three endings show 410.
  std::string replies = check + fillReplies(blankedBoard(10)) + "1\n";
  replies += fillReplies(blankedBoard(1)) + "1\n";
  replies += fillReplies(blankedBoard(2)) + "no";
  Game game(replies);
  ASSERT_TRUE(game.returned);
  EXPECT_EQ(game.spaceFree, 0);
  EXPECT_EQ(game.board.matrix, startingGrid());

  const std::string out = game.scripted.output();
  const std::string end =
      std::string(kCongratulations) + scoreLine(410) + std::string(kPlayAgain);
  for (int count : {10, 1, 2}) {
    const std::string setUp = shown(blankedBoard(count).matrix);
    const std::size_t at = out.find(end + setUp);
    // The first puzzle must open the output, which rfind from position 0 tests. The later ones
    // must come straight after an ending.
    if (count == 10) {
      EXPECT_EQ(out.rfind(setUp, 0), 0u);
    } else {
      EXPECT_NE(at, std::string::npos) << "puzzle of " << count;
    }
    EXPECT_NE(out.find(freeAndOffer(count, 3)), std::string::npos) << count;
  }
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST(GameLoop, ScoreLineOnlyAboveZero) {
  const struct {
    int scor;
    std::string end;
  } cases[] = {
      {1, std::string(kCongratulations) + scoreLine(1)},
      {0, std::string(kCongratulations)},
      {-4, std::string(kCongratulations)},
  };
  for (const auto& c : cases) {
    Game game(fillReplies(blankedBoard(10)) + "2", c.scor);
    ASSERT_TRUE(game.returned);
    const std::string out = game.scripted.output();
    const std::string tail = c.end + std::string(kPlayAgain);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.scor;
  }
}

// A wrong value leaves the board unsolved; erasing it and putting the right
// one solves it.
TEST(GameLoop, OnlyTheSolutionEndsThePuzzle) {
  const Board puzzle = blankedBoard(1);
  const auto [line, column] = testing::emptyCells(puzzle.matrix).front();
  const std::string cell =
      std::to_string(line + 1) + " " + std::to_string(column + 1);
  // Another value that stays within 1 to 9: 4 gives 5, and 9 gives 1.
  const int wrong = puzzle.correct[line][column] % 9 + 1;
  // The closing 2 of a move declines the check, so only the erase costs a point: 415 - 1 = 414.
  // The replies end before the question about another game is answered, hence InputEnded.
  ScriptedSession scripted(
      "1 " + cell + " " + std::to_string(wrong) + " 2\n2 " + cell + "\n1 " +
      cell + " " + std::to_string(puzzle.correct[line][column]) + " 2\n");
  Board board = startingBoard();
  int spaceFree = 1;
  int scor = kStartScore;
  EXPECT_THROW(solveSudoku(scripted.session(), board, spaceFree, scor),
               InputEnded);
  const std::string out = scripted.output();
  EXPECT_EQ(out.find(kCongratulations), out.rfind(kCongratulations));
  EXPECT_NE(out.find(std::string(kCongratulations) + scoreLine(414)),
            std::string::npos);
}

// From the 83rd puzzle on the count passes the 81 cells: the whole board is
// cut and the game goes on.
TEST(GameLoop, EightyThirdPuzzleCutsTheWholeBoard) {
  std::string replies = fillReplies(blankedBoard(10)) + "1\n";
  // Puzzle 1 cuts 10 cells, and this loop solves puzzles 2 to 82, which cut 1 to 81. The reply
  // after it puts one value into puzzle 83.
  for (int count = 1; count <= 81; ++count) {
    replies += fillReplies(blankedBoard(count)) + "1\n";
  }
  replies += "1 1 1 1 2\n";
  Game game(replies);
  const std::string out = game.scripted.output();
  const std::string empty = shown(Grid{});
  EXPECT_NE(out.find(empty + std::string(kActions)), std::string::npos);
  EXPECT_NE(out.find(freeAndOffer(81, 3)), std::string::npos);
  // 81 - 1 = 80; an uncapped count of 82 would leave 81.
  EXPECT_EQ(game.spaceFree, 80);
}

}  // namespace
}  // namespace sudoku
