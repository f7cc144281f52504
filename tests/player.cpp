/*
 * Plays one game over its pipes while mirroring the rules in a model. A move types its replies,
 * reads the exact prompts through expect(), updates the model, then reads the redrawn board with
 * expectBoard() and the menu or congratulations with afterMove(). The step file is compared later:
 * shownBoard() notes the board and the reply count, and a following expect() does the comparison.
 * Calls must keep the game's order: signIn(), chooseLevel(), moves, playAgain(), then
 * startPuzzle() for another puzzle.
 */
#include "tests/player.hpp"

#include <cstddef>
#include <utility>

#include "board/checks.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {

using namespace texts;

namespace {

// The grid a console printout shows; the text must be a printout exactly.
Grid parseBoard(const std::string& text) {
  Grid parsed{};
  if (text.size() != kBoardBytes) throw Mismatch("no whole board: " + text);
  for (int i = 0; i < kGridSize; ++i) {
    const auto line = static_cast<std::size_t>(i + 1 + i / kBoxSize) * 26;
    for (int j = 0; j < kGridSize; ++j) {
      const auto at = line + 2 + static_cast<std::size_t>(j + j / kBoxSize) * 2;
      parsed[i][j] = text[at] - '0';
    }
  }
  // Only the digit positions were read, so printing the grid again is what catches a broken frame
  // or a stray character.
  if (shown(parsed) != text) throw Mismatch("not a board: " + text);
  return parsed;
}

}  // namespace

Player::Player(GameProcess& game, std::filesystem::path stepFile,
               bool stepFileWorks)
    : game_(game),
      stepFile_(std::move(stepFile)),
      stepFileWorks_(stepFileWorks) {
  for (auto& row : marks_) row.fill(true);
}

void Player::expect(std::string_view expected) {
  const std::string got = game_.read(expected.size());
  if (got != expected) {
    throw Mismatch("expected\n[" + std::string(expected) + "]\ngot\n[" + got +
                   "]");
  }
  // An answer to a reply typed after the board shows that the game has read
  // that reply, and it saves a board before it reads the next reply.
  if (unchecked_ && replies > repliesBeforeBoard_ && !expected.empty()) {
    const Grid shownThen = *unchecked_;
    unchecked_.reset();
    expectStepFile(shownThen);
  }
}

void Player::send(const std::string& text) {
  game_.send(text);
  ++replies;
}

void Player::signIn(const std::string& name) {
  expect(kSignIn);
  send(name + "\n");
  expect(kTitle);
}

void Player::chooseLevel(int level) {
  send("1\n");
  expect(kLevels);
  send(std::to_string(level) + "\n");
  scor = kStartScore;
  startPuzzle(kLevelCounts[level - 1]);
}

void Player::startPuzzle(int count) {
  const Grid parsed = parseBoard(game_.read(kBoardBytes));
  ++boards;
  // The model starts out as the solution, so the first puzzle passes; a later one needs the last
  // to be solved.
  if (board != startingGrid()) throw Mismatch("the last puzzle is unsolved");
  if (countEmpty(parsed) != count) {
    throw Mismatch("a puzzle of " + std::to_string(countEmpty(parsed)) +
                   " cells, not " + std::to_string(count));
  }
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      if (parsed[i][j] == 0) {
        marks_[i][j] = false;
      } else if (parsed[i][j] != startingGrid()[i][j]) {
        throw Mismatch("a puzzle not cut from the solution");
      }
    }
  }
  board = parsed;
  shownBoard();
  spaceFree = count;
  verif = kChecksPerPuzzle;
  afterMove();
}

void Player::add(int line, int column, int value,
                 const std::string& checkReply) {
  send("1\n");
  expect(kAddPrompt);
  send(std::to_string(line + 1) + " " + std::to_string(column + 1) + " " +
       std::to_string(value) + "\n");
  expect(freeAndOffer(spaceFree, verif));
  send(checkReply + "\n");
  if (checkReply == "1") {
    if (verif > 0) {
      --verif;
      expect(valid(line, column, value, board) ? kBravo : kClash);
    } else {
      expect(kNoChecks);
    }
    // The cost is taken even when no checks were left.
    scor -= kCheckCost;
  }
  // A given or filled cell keeps its value without a message, and the board is still printed
  // again.
  if (!marks_[line][column] && board[line][column] == 0) {
    board[line][column] = value;
    --spaceFree;
  }
  expectBoard();
  afterMove();
}

void Player::erase(int line, int column) {
  send("2\n");
  expect(kErasePrompt);
  send(std::to_string(line + 1) + " " + std::to_string(column + 1) + "\n");
  if (marks_[line][column] || board[line][column] == 0) {
    expect(kRefusedErase);
  } else {
    board[line][column] = 0;
    ++spaceFree;
  }
  scor -= kEraseCost;
  expectBoard();
  afterMove();
}

void Player::solve(bool detours) {
  for (const auto& [line, column] : emptyCells(board)) {
    if (detours) {
      add(line, column, wrongValue(line, column), "1");
      erase(line, column);
      // This one finds the cell already empty and is refused, which leaves it free for the right
      // value below.
      erase(line, column);
      detours = false;
    }
    add(line, column, startingGrid()[line][column], "2");
  }
  if (!solved_) throw Mismatch("a full board not taken as solved");
}

void Player::settle() {
  send("4\n");
  expect(std::string(kActionHelp) + std::string(kActions));
}

void Player::playAgain(bool again) {
  send(again ? "1\n" : "2\n");
  solved_ = false;
}

// While the row's digits are right, none equals an empty cell's solution, so the first one found
// is wrong there and clashes. In an empty row the solution moves up by one, with 9 wrapping round:
// 9 % 9 + 1 = 1.
int Player::wrongValue(int line, int column) const {
  for (int value : board[line]) {
    if (value != 0) return value;
  }
  return startingGrid()[line][column] % kGridSize + 1;
}

void Player::expectBoard() {
  expect(shown(board));
  ++boards;
  shownBoard();
}

void Player::shownBoard() {
  lastShown = board;
  unchecked_ = board;
  // expect() wants a higher count than this, so the menu read straight after the board does not
  // set off the comparison.
  repliesBeforeBoard_ = replies;
}

// The screen first: the step file holds the board once the game has read a
// reply typed after it, not before.
void Player::expectStepFile(const Grid& shownThen) {
  if (!stepFileWorks_) return;
  if (fromText(readFile(stepFile_), game_.crlf()) != saved(shownThen)) {
    throw Mismatch("the step file does not hold the board shown: " +
                   fromText(readFile(stepFile_), game_.crlf()) + "\nbut\n" +
                   saved(shownThen));
  }
}

void Player::afterMove() {
  if (checkFinal(board, startingGrid())) {
    solved_ = true;
    expect(std::string(kCongratulations) + (scor > 0 ? scoreLine(scor) : "") +
           std::string(kPlayAgain));
  } else {
    expect(kActions);
  }
}

}  // namespace sudoku::testing
