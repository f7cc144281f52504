/*
 * Plays the menu from scripted replies until they run out, which read_menu reports by throwing
 * InputEnded, and then looks at what the session printed. One test compares the whole output of
 * short scripts, with right and wrong replies; the other plays each of three levels to its end and
 * searches the output for a few pieces. Each run gets its own session and starting board, so no
 * case depends on an earlier one.
 */
#include "game/menu.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using namespace testing::texts;
using testing::ScriptedSession;

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string all;
  for (auto part : parts) all += part;
  return all;
}

// The menus with scripted replies, each script ending while the game waits.
TEST(Menu, RepliesAndWrongReplies) {
  const std::string level1 =
      testing::shown(testing::blankedBoard(10).matrix) + std::string(kActions);
  const std::string level2 =
      testing::shown(testing::blankedBoard(20).matrix) + std::string(kActions);
  // The output is matched whole, so a missing or repeated text fails. In "2 1 5", 2 shows the help
  // and the title again, 1 opens the levels, and 5 is refused there and leads back to the title,
  // not to the levels.
  const struct {
    const char* replies;
    std::string output;
  } cases[] = {
      {"", cat({kTitle})},
      {"2 1 5", cat({kTitle, kHelp, kTitle, kLevels, kLevelWrong, kTitle})},
      {"1 4 1 1", cat({kTitle, kLevels, kTitle, kLevels, level1})},
      {"1 2", cat({kTitle, kLevels, level2})},
      {"0", cat({kTitle, kMainWrong, kTitle})},
      {"3 -1 abc 1.5", cat({kTitle, kMainWrong, kTitle, kMainWrong, kTitle,
                            kMainWrong, kTitle, kMainWrong, kTitle})},
      {"1 0", cat({kTitle, kLevels, kLevelWrong, kTitle})},
      {"1 5", cat({kTitle, kLevels, kLevelWrong, kTitle})},
      {"1 x", cat({kTitle, kLevels, kLevelWrong, kTitle})},
  };
  for (const auto& c : cases) {
    ScriptedSession scripted(c.replies);
    Board board = startingBoard();
    EXPECT_THROW(read_menu(scripted.session(), board), InputEnded)
        << "replies " << c.replies;
    EXPECT_EQ(scripted.output(), c.output) << "replies " << c.replies;
  }
}

TEST(Menu, LevelsCutTheirCountAndStartAt415) {
  for (int level = 1; level <= 3; ++level) {
    // Levels count from 1 and the array from 0: level 3 reads kLevelCounts[2].
    const int count = kLevelCounts[level - 1];
    const Board puzzle = testing::blankedBoard(count);
    // Back to the menu first, to show that the score is set again there,
    // then two checks on a given (5 points each) and the puzzle solved.
    ScriptedSession scripted("1 4 1 " + std::to_string(level) + "\n" +
                             "1 1 1 1 1\n1 1 1 1 1\n" +
                             testing::fillReplies(puzzle));
    Board board = startingBoard();
    EXPECT_THROW(read_menu(scripted.session(), board), InputEnded);
    const std::string out = scripted.output();
    EXPECT_NE(out.find(testing::shown(puzzle.matrix)), std::string::npos)
        << "level " << level;
    EXPECT_NE(out.find(freeAndOffer(count, 3)), std::string::npos);
    // 415 less two checks of 5 is 405. Searching for the three texts joined also shows that
    // nothing is printed between them.
    EXPECT_NE(out.find(std::string(kCongratulations) + scoreLine(405) +
                       std::string(kPlayAgain)),
              std::string::npos)
        << "level " << level;
  }
}

}  // namespace
}  // namespace sudoku
