// The built game driven over pipes in a temporary folder, the way a player at
// a terminal or a script drives it: each prompt is waited for before the
// answer is typed, and every byte shown is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/play.hpp"
#include "tests/e2e_game.hpp"
#include "tests/player.hpp"
#include "tests/process.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

using namespace texts;
namespace fs = std::filesystem;

// The game's folder sits inside a folder of its own, so that anything
// written outside the game's folder shows.
class EndToEnd : public ::testing::Test {
 protected:
  fs::path folder() const { return folder_; }
  fs::path stepFilePath() const { return folder() / "WriteEasy.txt"; }
  std::string stepFile() const { return readStepFile(stepFilePath()); }

  // The folders around the game hold nothing but the game's folder.
  void expectNothingOutside() const {
    EXPECT_EQ(listFolder(outer_.path()), std::vector<std::string>{"game"});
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
  Game game{folder_};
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
  EXPECT_EQ(listFolder(folder()), std::vector<std::string>{"Ana Maria"});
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
  EXPECT_EQ(stepFile(), saved(player.board));
  expectQuietEnd();
  EXPECT_EQ(listFolder(folder()),
            (std::vector<std::string>{"Jucator", "WriteEasy.txt"}));
}

// Three puzzles at the hardest level; three checks and two erases in the
// first leave 398 points, and a check in the second, which has three checks
// of its own again, costs 5 more.
TEST_F(EndToEnd, WholeGameAtLevelThree) {
  Player player(game, stepFilePath());
  player.signIn();
  player.chooseLevel(3);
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

  player.startPuzzle(1);
  const auto [l2, c2] = emptyCells(player.board)[0];
  ASSERT_EQ(player.verif, kChecksPerPuzzle);
  player.add(l2, c2, startingGrid()[l2][c2], "1");  // BRAVO
  ASSERT_EQ(player.scor, 393);
  player.playAgain(true);

  player.startPuzzle(2);
  player.solve(true);
  player.playAgain(false);
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(game.wait(), 0);
}

// The calendar's seconds as a program the tests start sees them, which
// need not be the tests' own (a reproducibility build fakes the time of the
// build alone).
std::int64_t secondsAsProgramsSeeThem() {
  ScopedTempDir folder;
  GameProcess date(folder.path(), {"date", "+%s"});
  const std::string text = date.readToEnd();
  date.wait();
  return std::stoll(text);
}

// Each level's first puzzle has its own count of empty cells, written out
// here, and is the puzzle that blanking cuts for one of the calendar's seconds
// between the game's start and that board.
TEST(Levels, FirstPuzzleIsCutForTheTimeOfDay) {
  const struct {
    int level;
    int count;
  } cases[] = {{1, 10}, {2, 20}, {3, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    ScopedTempDir folder;
    const std::int64_t started = secondsAsProgramsSeeThem();
    Game game(folder.path());
    Player player(game, folder.path() / "WriteEasy.txt");
    ASSERT_NO_THROW({
      player.signIn();
      player.send("1\n");
      player.expect(kLevels);
      player.send(std::to_string(c.level) + "\n");
      player.startPuzzle(c.count);
    });
    const std::int64_t shownAt = secondsAsProgramsSeeThem();
    bool cutThen = false;
    for (std::int64_t second = started; second <= shownAt; ++second) {
      Board board = startingBoard();
      random(board, c.count, [second] { return second; });
      cutThen = cutThen || board.matrix == player.board;
    }
    EXPECT_TRUE(cutThen);
  }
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
    Game process(folder.path());
    process.send(c.typed);
    process.closeInput();
    EXPECT_EQ(process.readToEnd(), c.shown) << '"' << c.typed << '"';
    EXPECT_EQ(process.wait(), 0);
    EXPECT_EQ(listFolder(folder.path()), c.files);
  }
}

// At every place the game waits: what input ending there does, and what a
// reply that is no number does. Either way the game ends with status 0,
// printing nothing after its input ends, the step file holding the last
// board shown.
TEST(FailureTable, EveryWait) {
  using Step = std::function<void(Player&)>;
  // The player's own reply, then exactly what the game answers.
  const auto then = [](Step before, std::string reply, std::string answer) {
    return [=](Player& player) {
      before(player);
      player.send(reply);
      player.expect(answer);
    };
  };
  const Step start = [](Player& player) { player.expect(kSignIn); };
  const Step signedIn = [](Player& player) { player.signIn(); };
  const Step atActions = [](Player& player) {
    player.signIn();
    player.chooseLevel(1);
  };
  // The first empty cell, asked for with the value 1.
  const auto addOne = [](const Player& player) {
    const auto [line, column] = emptyCells(player.board).front();
    return std::to_string(line + 1) + " " + std::to_string(column + 1) + " 1\n";
  };
  const std::string title(kTitle);
  const std::string actions(kActions);
  const std::string range(kRange);

  const struct {
    const char* wait;
    Step reach;
    std::string reply;  // no number
    // What the game answers it; may update the player's model.
    std::function<std::string(Player&)> answer;
  } cases[] = {
      {"the name", start, "?!\n", [&](Player&) { return title; }},
      {"the main menu", signedIn, "x\n",
       [&](Player&) { return std::string(kMainWrong) + title; }},
      {"the level menu", then(signedIn, "1\n", std::string(kLevels)), "x\n",
       [&](Player&) { return std::string(kLevelWrong) + title; }},
      {"the action menu", atActions, "x\n",
       [&](Player&) { return std::string(kActionWrong) + actions; }},
      {"the add numbers", then(atActions, "1\n", std::string(kAddPrompt)),
       "x 1 1\n", [&](Player&) { return range + std::string(kAddPrompt); }},
      {"the check question",
       [&](Player& player) {
         atActions(player);
         player.send("1\n" + addOne(player));
         player.expect(std::string(kAddPrompt) + freeAndOffer(10, 3));
       },
       "x\n",
       [&](Player& player) {
         // Goes on without a check: the value is put and the board shown.
         const auto [line, column] = emptyCells(player.board).front();
         player.board[line][column] = 1;
         player.lastShown = player.board;
         return shown(player.board) + actions;
       }},
      {"the erase numbers", then(atActions, "2\n", std::string(kErasePrompt)),
       "x 1\n", [&](Player&) { return range + std::string(kErasePrompt); }},
      {"the play-again question",
       [&](Player& player) {
         atActions(player);
         player.solve(false);
       },
       "x\n", [](Player&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    for (const bool endOfInput : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << (endOfInput ? "input ends at " : "no number at ")
                   << c.wait);
      ScopedTempDir folder;
      Game game(folder.path());
      Player player(game, folder.path() / "WriteEasy.txt");
      c.reach(player);
      if (!endOfInput) {
        player.send(c.reply);
        player.expect(c.answer(player));
      }
      game.closeInput();
      EXPECT_EQ(game.readToEnd(), "");
      EXPECT_EQ(game.wait(), 0);
      EXPECT_EQ(readStepFile(folder.path() / "WriteEasy.txt"),
                player.lastShown ? saved(*player.lastShown) : "<missing>");
    }
  }
}

// With a folder where the step file should be, the game plays on unchanged,
// says once on standard error that it can't save, leaves no temporary file
// behind, and ends with the status that says the step file is behind.
TEST_F(EndToEnd, StepFileThatCannotBeWritten) {
  fs::create_directory(stepFilePath());
  Player player(game, stepFilePath(), /*stepFileWorks=*/false);
  player.signIn();
  player.chooseLevel(2);
  player.solve(true);
  player.playAgain(true);
  player.startPuzzle(1);
  player.solve(true);
  player.playAgain(false);
  EXPECT_EQ(game.wait(), kExitNotSaved);
  EXPECT_EQ(listFolder(folder()),
            (std::vector<std::string>{"Jucator", "WriteEasy.txt"}));
  EXPECT_TRUE(fs::is_empty(stepFilePath()));
  // Windows denies in words of its own (Wine's are not Windows'); Linux
  // says a folder is one.
  const std::string told = game.told();
  if (gameIsWindows()) {
    const std::string start = saveFailedLine("");
    EXPECT_EQ(told.rfind(start.substr(0, start.size() - 2), 0), 0u) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
  } else {
    EXPECT_EQ(told, saveFailedLine("Is a directory"));
  }
}

// A reader polling the step file during a long game sees whole boards only.
TEST_F(EndToEnd, StepFileIsAlwaysWhole) {
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::string> torn;
  std::thread poller([&] {
    while (!done) {
      std::this_thread::sleep_for(kPollPause);
      const std::string text = readStepFile(stepFilePath());
      if (text == "<missing>") continue;
      ++reads;
      const bool whole = text.size() == 9 + kBoardBytes - 1 &&
                         text.rfind("Pas nou\n\n+-------+", 0) == 0 &&
                         text.back() == '+';
      if (!whole && torn.size() < 3) torn.push_back(text);
    }
  });
  Player player(game, stepFilePath(), /*stepFileWorks=*/false);
  player.signIn();
  player.chooseLevel(3);
  for (int count = 1; count <= 8; ++count) {
    player.solve(true);
    player.playAgain(true);
    player.startPuzzle(count);
  }
  done = true;
  poller.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, std::vector<std::string>{});
  expectQuietEnd();
}

// From the 83rd puzzle on the whole board is cut; the game goes on.
TEST_F(EndToEnd, EightyFourPuzzles) {
  Player player(game, stepFilePath());
  player.signIn();
  player.chooseLevel(1);
  for (int puzzle = 2; puzzle <= 84; ++puzzle) {
    player.solve(false);
    player.playAgain(true);
    player.startPuzzle(std::min(puzzle - 1, kGridSize * kGridSize));
  }
  ASSERT_EQ(player.board, Grid{});
  ASSERT_EQ(player.spaceFree, 81);
  player.solve(false);
  player.playAgain(false);
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(game.wait(), 0);
}

// Names that would reach outside the game's folder create nothing; others
// name a file in it, and a file that exists keeps its contents. A Windows
// game also refuses what Windows takes as a folder, a drive, a stream or a
// device, and nothing appears on Wine's drive C.
TEST_F(EndToEnd, PlayerNames) {
  game.closeInput();
  game.wait();
  // Where a name like "C:x" would land under Wine.
  const char* prefix = std::getenv("WINEPREFIX");
  const fs::path driveC =
      prefix != nullptr ? fs::path(prefix) / "drive_c" : fs::path();
  const auto onDriveC = [&] {
    return !driveC.empty() && fs::exists(driveC) ? listFolder(driveC)
                                                 : std::vector<std::string>{};
  };
  for (const auto& c : playerNames(folder().parent_path().string())) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    fs::remove_all(folder());
    fs::create_directories(folder() / "a");
    std::ofstream(folder() / "existent") << "continut";
    const auto driveCBefore = onDriveC();
    Game process(folder());
    ASSERT_TRUE(process.expect(kSignIn));
    process.send(c.typed + "\n");
    ASSERT_TRUE(process.expect(kTitle));
    process.closeInput();
    EXPECT_EQ(process.readToEnd(), "");
    EXPECT_EQ(process.wait(), 0);
    expectNothingOutside();
    EXPECT_EQ(onDriveC(), driveCBefore);
    EXPECT_TRUE(fs::is_empty(folder() / "a"));
    EXPECT_EQ(readFile(folder() / "existent"), "continut");
    std::vector<std::string> expected = kBeforeSignIn;
    if (gameIsWindows() ? c.windows : c.posix) expected.push_back(c.made);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(folder()), expected);
  }
}

}  // namespace
}  // namespace sudoku::testing
