// The built game driven over pipes in a temporary folder, the way a player at
// a terminal or a script drives it: each prompt is waited for before the
// answer is typed, and every byte shown is checked.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "board/checks.hpp"
#include "tests/process.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

using namespace texts;
namespace fs = std::filesystem;

constexpr std::size_t kBoardBytes = 13 * 26;

// The game's folder sits inside a folder of its own, so that anything
// written outside the game's folder shows.
class EndToEnd : public ::testing::Test {
 protected:
  fs::path folder() const { return folder_; }
  fs::path stepFilePath() const { return folder() / "WriteEasy.txt"; }
  std::string stepFile() const { return readFile(stepFilePath()); }

  // The folders around the game hold nothing but the game's folder.
  void expectNothingOutside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outer_.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"game"});
  }

  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Input ends: the game prints nothing more and exits with status 0.
  void expectQuietEnd() {
    game.closeInput();
    EXPECT_EQ(game.readToEnd(), "");
    EXPECT_EQ(game.wait(), 0);
  }

 private:
  static fs::path makeFolder(const fs::path& outer) {
    fs::create_directory(outer / "game");
    return outer / "game";
  }

  // Made before the game starts in it.
  ScopedTempDir outer_;
  fs::path folder_ = makeFolder(outer_.path());

 protected:
  GameProcess game{folder_};
};

// A player who keeps its own model of the board, the marks, the counts and
// the score, and checks every byte the game shows against it.
class Player {
 public:
  Player(GameProcess& game, fs::path stepFile, bool stepFileWorks = true)
      : game_(game),
        stepFile_(std::move(stepFile)),
        stepFileWorks_(stepFileWorks) {
    for (auto& row : marks_) row.fill(true);
  }

  void signIn(const std::string& name = "Jucator") {
    ASSERT_TRUE(game_.expect(kSignIn));
    game_.send(name + "\n");
    ASSERT_TRUE(game_.expect(kTitle));
  }

  void chooseLevel(int level) {
    game_.send("1\n");
    ASSERT_TRUE(game_.expect(kLevels));
    game_.send(std::to_string(level) + "\n");
    scor = kStartScore;
    startPuzzle(kLevelCounts[level - 1]);
  }

  // Reads a freshly cut board of `count` empty cells cut from the solution.
  void startPuzzle(int count) {
    if (::testing::Test::HasFatalFailure()) return;
    const std::string text = game_.read(kBoardBytes);
    ASSERT_EQ(text.size(), kBoardBytes) << text;
    Grid parsed{};
    for (int i = 0; i < kGridSize; ++i) {
      const std::size_t line = static_cast<std::size_t>(i + 1 + i / 3) * 26;
      for (int j = 0; j < kGridSize; ++j) {
        const std::size_t at = line + 2 + static_cast<std::size_t>(j) * 2 +
                               static_cast<std::size_t>(j / 3) * 2;
        parsed[i][j] = text[at] - '0';
      }
    }
    ASSERT_EQ(text, shown(parsed)) << "a board, byte for byte";
    ASSERT_EQ(countEmpty(parsed), count);
    for (int i = 0; i < kGridSize; ++i) {
      for (int j = 0; j < kGridSize; ++j) {
        ASSERT_TRUE(parsed[i][j] == 0 || parsed[i][j] == startingGrid()[i][j]);
        if (parsed[i][j] == 0) marks_[i][j] = false;
      }
    }
    ASSERT_EQ(board, startingGrid()) << "a puzzle is cut from a solved board";
    board = parsed;
    expectStepFile();
    spaceFree = count;
    verif = kChecksPerPuzzle;
    afterMove();
  }

  void add(int line, int column, int value, const std::string& checkReply) {
    if (::testing::Test::HasFatalFailure()) return;
    game_.send("1\n");
    ASSERT_TRUE(game_.expect(kAddPrompt));
    game_.send(std::to_string(line + 1) + " " + std::to_string(column + 1) +
               " " + std::to_string(value) + "\n");
    ASSERT_TRUE(game_.expect(freeAndOffer(spaceFree, verif)));
    game_.send(checkReply + "\n");
    if (checkReply == "1") {
      if (verif > 0) {
        --verif;
        ASSERT_TRUE(
            game_.expect(valid(line, column, value, board) ? kBravo : kClash));
      } else {
        ASSERT_TRUE(game_.expect(kNoChecks));
      }
      scor -= kCheckCost;
    }
    if (!marks_[line][column] && board[line][column] == 0) {
      board[line][column] = value;
      --spaceFree;
    }
    expectBoard();
    afterMove();
  }

  void erase(int line, int column) {
    if (::testing::Test::HasFatalFailure()) return;
    game_.send("2\n");
    ASSERT_TRUE(game_.expect(kErasePrompt));
    game_.send(std::to_string(line + 1) + " " + std::to_string(column + 1) +
               "\n");
    if (marks_[line][column] || board[line][column] == 0) {
      ASSERT_TRUE(game_.expect(kRefusedErase));
    } else {
      board[line][column] = 0;
      ++spaceFree;
    }
    scor -= kEraseCost;
    expectBoard();
    afterMove();
  }

  // Fills every empty cell with its solution; with `detours`, a wrong value
  // checked and erased and a refused erase on the way.
  void solve(bool detours) {
    for (const auto& [line, column] : emptyCells(board)) {
      if (detours) {
        add(line, column, wrongValue(line, column), "1");
        erase(line, column);
        erase(line, column);
        detours = false;
      }
      add(line, column, startingGrid()[line][column], "2");
    }
    ASSERT_TRUE(solved_);
  }

  // A value other than the solution, one that clashes in the row if the row
  // holds any digit.
  int wrongValue(int line, int column) const {
    for (int value : board[line]) {
      if (value != 0) return value;
    }
    return startingGrid()[line][column] % 9 + 1;
  }

  void playAgain(bool again) {
    game_.send(again ? "1\n" : "2\n");
    solved_ = false;
  }

  Grid board = startingGrid();
  int spaceFree = 0;
  int verif = 0;
  int scor = kStartScore;

 private:
  void expectBoard() {
    ASSERT_TRUE(game_.expect(shown(board)));
    expectStepFile();
  }

  // The step file is written before the board reaches the screen.
  void expectStepFile() {
    if (!stepFileWorks_) return;
    const std::string text = shown(board);
    ASSERT_EQ(readFile(stepFile_),
              "Pas nou\n\n" + text.substr(0, text.size() - 1));
  }

  void afterMove() {
    if (checkFinal(board, startingGrid())) {
      solved_ = true;
      ASSERT_TRUE(game_.expect(std::string(kCongratulations) +
                               (scor > 0 ? scoreLine(scor) : "") +
                               std::string(kPlayAgain)));
    } else {
      ASSERT_TRUE(game_.expect(kActions));
    }
  }

  GameProcess& game_;
  fs::path stepFile_;
  bool stepFileWorks_;
  Marks marks_;
  bool solved_ = false;
};

TEST_F(EndToEnd, SignInAndMenus) {
  const std::string title(kTitle);
  ASSERT_TRUE(game.expect(kSignIn));
  const struct {
    const char* reply;
    std::string answer;
  } steps[] = {
      {"Ana Maria\n", title},
      {"2\n", std::string(kHelp) + title},
      {"1\n", std::string(kLevels)},
      {"5\n", std::string(kLevelWrong) + title},
      {"1\n", std::string(kLevels)},
      {"4\n", title},
      {"0\n", std::string(kMainWrong) + title},
      {"abc\n", std::string(kMainWrong) + title},
      {"1.5 7x 99999999999\n", std::string(kMainWrong) + title +
                                   std::string(kMainWrong) + title +
                                   std::string(kMainWrong) + title},
      {"1\n", std::string(kLevels)},
      {"-\n", std::string(kLevelWrong) + title},
  };
  for (const auto& step : steps) {
    game.send(step.reply);
    ASSERT_TRUE(game.expect(step.answer)) << "after " << step.reply;
  }
  expectQuietEnd();
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Ana Maria"});
  EXPECT_EQ(readFile(folder() / "Ana Maria"), "");
}

TEST_F(EndToEnd, RepliesTypedAheadOnOneLine) {
  Player player(game, stepFilePath());
  ASSERT_TRUE(game.expect(kSignIn));
  game.send("Ion\n2 1 2\n");
  ASSERT_TRUE(game.expect(std::string(kTitle) + std::string(kHelp) +
                          std::string(kTitle) + std::string(kLevels)));
  player.startPuzzle(20);
  expectQuietEnd();
}

TEST_F(EndToEnd, FirstBoardAndActionMenu) {
  Player player(game, stepFilePath());
  player.signIn();
  player.chooseLevel(1);
  const std::string board = shown(player.board);
  const std::string actions(kActions);
  const struct {
    const char* reply;
    std::string answer;
  } steps[] = {
      {"7\n", std::string(kActionWrong) + actions},
      {"abc\n", std::string(kActionWrong) + actions},
      {"3\n", board + actions},
      {"4\n", std::string(kActionHelp) + actions},
  };
  for (const auto& step : steps) {
    game.send(step.reply);
    ASSERT_TRUE(game.expect(step.answer)) << "after " << step.reply;
  }
  EXPECT_EQ(stepFile(), "Pas nou\n\n" + board.substr(0, board.size() - 1));
  expectQuietEnd();
  EXPECT_EQ(filesInFolder(),
            (std::vector<std::string>{"Jucator", "WriteEasy.txt"}));
}

// Three puzzles at the hardest level; three checks and two erases in the
// first leave 398 points, a fourth check in the second costs 5 more.
TEST_F(EndToEnd, WholeGameAtLevelThree) {
  Player player(game, stepFilePath());
  player.signIn();
  ASSERT_NO_FATAL_FAILURE(player.chooseLevel(3));
  const auto cells = emptyCells(player.board);
  const auto [line, column] = cells[0];
  player.add(line, column, player.wrongValue(line, column), "1");  // NU
  player.erase(line, column);
  player.erase(line, column);  // refused, still a point
  for (const auto& [l, c] : {cells[1], cells[2]}) {
    player.add(l, c, startingGrid()[l][c], "1");  // BRAVO
  }
  ASSERT_EQ(player.verif, 0);
  player.solve(false);
  ASSERT_EQ(player.scor, 398);
  player.playAgain(true);

  ASSERT_NO_FATAL_FAILURE(player.startPuzzle(1));
  const auto [l2, c2] = emptyCells(player.board)[0];
  player.add(l2, c2, startingGrid()[l2][c2], "1");  // no checks: Scuze
  ASSERT_EQ(player.scor, 393);
  player.playAgain(true);

  player.startPuzzle(2);
  player.solve(true);
  player.playAgain(false);
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(game.wait(), 0);
}

TEST_F(EndToEnd, EndOfInputWhileSigningIn) {
  const struct {
    const char* typed;
    std::string shown;
    std::vector<std::string> files;
  } cases[] = {
      {"", std::string(kSignIn), {}},
      {"Ana", std::string(kSignIn) + std::string(kTitle), {"Ana"}},
  };
  for (const auto& c : cases) {
    ScopedTempDir folder;
    GameProcess process(folder.path());
    process.send(c.typed);
    process.closeInput();
    EXPECT_EQ(process.readToEnd(), c.shown) << '"' << c.typed << '"';
    EXPECT_EQ(process.wait(), 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, c.files);
  }
}

}  // namespace
}  // namespace sudoku::testing
