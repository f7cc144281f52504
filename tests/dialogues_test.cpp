/*
 * Runs the add and erase dialogues on scripted replies and compares the whole exchange with what
 * the player should see. Each case starts from a fresh copy of one blanked puzzle, feeds in the
 * replies, then checks the printed text, the board and the counters the dialogue changes through
 * its arguments. The fixture picks the cells the replies name, so the cases do not depend on which
 * cells were blanked.
 */
#include "game/dialogues.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using namespace testing::texts;
using testing::ScriptedSession;
using testing::shown;

// A level-1 puzzle with one empty cell and one given picked out, and the
// replies that name them as the player types them (1..9).
class DialoguesTest : public ::testing::Test {
 protected:
  DialoguesTest() {
    const auto cells = testing::emptyCells(puzzle.matrix);
    std::tie(emptyLine, emptyColumn) = cells.front();
    for (int j = 0; j < kGridSize; ++j) {
      // The loop runs on past a match, so the last given of the row is kept. It has to share the
      // row with the empty cell, since its value serves as the clashing one.
      if (puzzle.matrix1[emptyLine][j]) givenColumn = j;
    }
  }

  // The grid counts from 0 and the player from 1, so cell (0, 3) is typed as "1 4".
  std::string emptyCell() const {
    return std::to_string(emptyLine + 1) + " " +
           std::to_string(emptyColumn + 1);
  }
  std::string givenCell() const {
    return std::to_string(emptyLine + 1) + " " +
           std::to_string(givenColumn + 1);
  }
  int solution() const { return puzzle.correct[emptyLine][emptyColumn]; }
  // A value already in the row of the empty cell.
  int clashing() const { return puzzle.matrix[emptyLine][givenColumn]; }

  // Const, so that no case can change the puzzle the next one copies.
  const Board puzzle = testing::blankedBoard(kLevelCounts[0]);
  int emptyLine = 0;
  int emptyColumn = 0;
  int givenColumn = 0;
};

// A check reply of 1 ends with a score of 410 whether the check passes, fails or is refused for
// want of checks; other replies end with 415. A check uses up one of the checks left, and at 0 the
// number stays at 0. The offer shows 10 free cells even where the count ends at 9, because it is
// printed before the value is put. Trying a given's own value clashes, as the given itself already
// holds it.
TEST_F(DialoguesTest, Add) {
  const std::string prompt(kAddPrompt);
  const std::string range(kRange);
  const std::string empty = emptyCell();
  const std::string right = empty + " " + std::to_string(solution());
  const std::string wrong = empty + " " + std::to_string(clashing());
  const std::string onGiven = givenCell() + " " + std::to_string(clashing());
  const struct {
    const char* name;
    std::string replies;
    int verifBefore;
    std::string dialogue;  // up to the board
    int put;               // what the empty cell holds after
    int verif, scor, spaceFree;
  } cases[] = {
      {"no check", right + " 2", 3, prompt + freeAndOffer(10, 3), solution(), 3,
       415, 9},
      {"any other check reply", right + " 7", 3, prompt + freeAndOffer(10, 3),
       solution(), 3, 415, 9},
      {"a non-number check reply", right + " da", 3,
       prompt + freeAndOffer(10, 3), solution(), 3, 415, 9},
      {"a check that passes", right + " 1", 3,
       prompt + freeAndOffer(10, 3) + std::string(kBravo), solution(), 2, 410,
       9},
      {"a check that fails puts the value anyway", wrong + " 1", 1,
       prompt + freeAndOffer(10, 1) + std::string(kClash), clashing(), 0, 410,
       9},
      {"no checks left", right + " 1", 0,
       prompt + freeAndOffer(10, 0) + std::string(kNoChecks), solution(), 0,
       410, 9},
      {"a filled cell with its own value", onGiven + " 1", 3,
       prompt + freeAndOffer(10, 3) + std::string(kClash), 0, 2, 410, 10},
      {"out of range, then on one line",
       "0 1 1\n" + empty + " 10\n" + right + " 2", 3,
       prompt + range + prompt + range + prompt + freeAndOffer(10, 3),
       solution(), 3, 415, 9},
      {"non-numbers fill their place", "a 1 1 1 b 1 " + right + " 2", 3,
       prompt + range + prompt + range + prompt + freeAndOffer(10, 3),
       solution(), 3, 415, 9},
  };
  for (const auto& c : cases) {
    // In the non-number case the replies are taken in threes: "a 1 1" and "1 b 1" are each refused
    // whole, and the third group is the valid move.
    ScriptedSession scripted(c.replies);
    Board board = puzzle;
    int spaceFree = 10;
    int verif = c.verifBefore;
    int scor = kStartScore;
    click_ADD(scripted.session(), board, spaceFree, verif, scor);
    Grid expected = puzzle.matrix;
    // Where the put is refused, c.put is 0 and the expected grid is the puzzle itself.
    expected[emptyLine][emptyColumn] = c.put;
    EXPECT_EQ(scripted.output(), c.dialogue + shown(expected)) << c.name;
    EXPECT_EQ(board.matrix, expected) << c.name;
    EXPECT_EQ(verif, c.verif) << c.name;
    EXPECT_EQ(scor, c.scor) << c.name;
    EXPECT_EQ(spaceFree, c.spaceFree) << c.name;
    // The step file must hold the board as it stands after the move, also when the move was
    // refused.
    EXPECT_EQ(scripted.stepFileText(), testing::saved(expected)) << c.name;
  }
}

TEST_F(DialoguesTest, Erase) {
  const std::string prompt(kErasePrompt);
  const std::string range(kRange);
  Board filled = puzzle;
  // Written straight into the grid, which leaves the cell's mark as blanking set it; the matching
  // count of 9 is given by hand in the cases.
  filled.matrix[emptyLine][emptyColumn] = clashing();
  const struct {
    const char* name;
    const Board& before;
    int spaceFreeBefore;
    std::string replies;
    std::string dialogue;
    int spaceFree;
  } cases[] = {
      {"a value the player put", filled, 9, emptyCell(), prompt, 10},
      {"an empty cell", puzzle, 10, emptyCell(),
       prompt + std::string(kRefusedErase), 10},
      {"a given", puzzle, 10, givenCell(), prompt + std::string(kRefusedErase),
       10},
      {"out of range and non-numbers", filled, 9,
       "10 1\n1 -2\nx 1\n" + emptyCell(),
       prompt + range + prompt + range + prompt + range + prompt, 10},
  };
  // Every case ends on the bare puzzle with 10 free cells: either the player's value is removed or
  // nothing was there to erase. A refused erase still shows the board.
  for (const auto& c : cases) {
    ScriptedSession scripted(c.replies);
    Board board = c.before;
    int spaceFree = c.spaceFreeBefore;
    click_ELIMINE(scripted.session(), board, spaceFree);
    EXPECT_EQ(scripted.output(), c.dialogue + shown(puzzle.matrix)) << c.name;
    EXPECT_EQ(board.matrix, puzzle.matrix) << c.name;
    EXPECT_EQ(spaceFree, c.spaceFree) << c.name;
  }
}

// Input stops before the line, before the value and before the check reply. In the last case a
// full move has been typed, yet the board must stay unchanged, so the value may be put only once
// the check reply is read.
TEST_F(DialoguesTest, EndOfInputInsideADialogue) {
  for (const std::string& replies :
       {std::string(""), emptyCell(), emptyCell() + " 5"}) {
    ScriptedSession scripted(replies);
    Board board = puzzle;
    int spaceFree = 10;
    int verif = 3;
    int scor = kStartScore;
    EXPECT_THROW(click_ADD(scripted.session(), board, spaceFree, verif, scor),
                 InputEnded)
        << replies;
    EXPECT_EQ(board.matrix, puzzle.matrix);
  }
}

}  // namespace
}  // namespace sudoku
