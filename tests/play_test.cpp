#include "game/play.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = MemoryFileSystem::Call;
using Names = std::vector<std::string>;

const std::string kFailed =
    "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on device.\n";
const std::string kAgain = "Tabla se salveaza din nou in WriteEasy.txt.\n";

// Sign-in, level 1 and three redraws: four boards shown, four saves (the
// player file is the first file made), then input ends.
const std::string kRedraws = "Ana\n1\n1\n3\n3\n3\n";

// Sign-in, level 1, a redraw and one value put in: three saves, the last of
// a board unlike the others.
std::string redrawThenAdd() {
  return "Ana\n1\n1\n3\n" +
         testing::fillReplies(testing::blankedBoard(kLevelCounts[0]).matrix, 1);
}

struct Played {
  std::string screen;
  std::string errors;
  int status;
};

Played play(const std::string& replies, MemoryFileSystem& files) {
  std::stringbuf in(replies);
  std::ostringstream screen;
  std::ostream& out = screen;
  std::ostringstream errors;
  const int status = playGame(in, out, errors, testing::kFixedClock, files);
  return {screen.str(), errors.str(), status};
}

// Each step of the save failing, for good or for a while, and what the
// player and a script see: the screen is the same whatever fails; standard
// error has one line when saving fails and one when it works again; the
// exit status says whether the step file holds the last board shown.
TEST(Play, WhatAFailingSaveShows) {
  MemoryFileSystem healthy;
  const std::string screen = play(kRedraws, healthy).screen;
  const Grid board = testing::blankedBoard(kLevelCounts[0]).matrix;
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> arrange;
    std::string replies;
    std::string errors;
    int status;
  } cases[] = {
      {"nothing fails", [](MemoryFileSystem&) {}, kRedraws, "", kExitPlayed},
      {"no save can create its file",
       [](MemoryFileSystem& files) { files.failFrom(Call::kCreate, 2); },
       kRedraws, kFailed, kExitNotSaved},
      {"a full disk",
       [](MemoryFileSystem& files) { files.failFrom(Call::kWrite, 1); },
       kRedraws, kFailed, kExitNotSaved},
      {"every close fails",
       [](MemoryFileSystem& files) { files.failFrom(Call::kClose, 2); },
       kRedraws, kFailed, kExitNotSaved},
      {"every replace refused",
       [](MemoryFileSystem& files) { files.failFrom(Call::kRename, 1); },
       kRedraws, kFailed, kExitNotSaved},
      {"saving recovers mid-game",
       [](MemoryFileSystem& files) { files.fail(Call::kRename, 2, 3); },
       kRedraws, kFailed + kAgain, kExitPlayed},
      {"every sync fails",
       [](MemoryFileSystem& files) { files.failFrom(Call::kSync, 1); },
       kRedraws, kFailed, kExitNotSaved},
      // The file holds the board shown last, whatever the failed save was
      // asked: a script is told the save failed, and that nothing is behind.
      {"the last save fails, of a board redrawn",
       [](MemoryFileSystem& files) { files.fail(Call::kRename, 4, 4); },
       kRedraws, kFailed, kExitPlayed},
      {"the last save fails, of a board changed",
       [](MemoryFileSystem& files) { files.fail(Call::kRename, 3, 3); },
       redrawThenAdd(), kFailed, kExitNotSaved},
      {"the step file can't be read back",
       [](MemoryFileSystem& files) { files.failFrom(Call::kRead, 1); },
       kRedraws, "", kExitNotSaved},
      {"a temporary file that can't be removed",
       [](MemoryFileSystem& files) {
         files.failFrom(Call::kRename, 1);
         files.failFrom(Call::kRemove, 1, Failure::kOther,
                        "Operation not permitted");
       },
       kRedraws,
       "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on "
       "device; fisierul temporar WriteEasy.txt.4242.tmp a ramas, fiindca nu "
       "a putut fi sters: Operation not permitted. Tabla nu se mai salveaza "
       "pana la sfarsitul jocului.\n",
       kExitNotSaved},
      {"failing before any board: nothing was shown to keep",
       [](MemoryFileSystem& files) { files.failFrom(Call::kRename, 1); },
       "Ana\n1\n", "", kExitPlayed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    c.arrange(files);
    const Played played = play(c.replies, files);
    if (c.replies == kRedraws) {
      EXPECT_EQ(played.screen, screen);
    }
    EXPECT_EQ(played.errors, c.errors);
    EXPECT_EQ(played.status, c.status);
    EXPECT_LE(files.names().size(), 3u) << "at most one temporary file";
    if (c.status == kExitPlayed && c.replies == kRedraws) {
      EXPECT_EQ(files.read("WriteEasy.txt"), testing::saved(board));
    }
  }
}

// A game played out and declined ends as one whose input ended: behind, it
// says so.
TEST(Play, ADeclinedGameBehindSaysSo) {
  const std::string replies =
      "Ana\n1\n1\n" + testing::fillReplies(testing::blankedBoard(10)) + "2\n";
  MemoryFileSystem files;
  EXPECT_EQ(play(replies, files).status, kExitPlayed);
  MemoryFileSystem failing;
  failing.fail(Call::kRename, 11, 11);  // the last board's save
  const Played played = play(replies, failing);
  EXPECT_EQ(played.errors, kFailed);
  EXPECT_EQ(played.status, kExitNotSaved);
}

// A screen that takes `room` bytes, then fails every write, as a pipe whose
// reader went away does.
class ScreenFailingAfter : public std::streambuf {
 public:
  explicit ScreenFailingAfter(std::size_t room) : room_(room) {}

 protected:
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t room_;
};

// Replies, then a read that fails, as a broken standard input does.
class InputFailingAfter : public std::stringbuf {
 public:
  using std::stringbuf::stringbuf;

 protected:
  int_type underflow() override {
    const int_type c = std::stringbuf::underflow();
    if (traits_type::eq_int_type(c, traits_type::eof())) throw InputFailed{};
    return c;
  }
};

// When the screen or the input fails after a save failed, its status wins
// over the step file's: the game was cut short, and the save's failure was
// told already.
TEST(Play, AFailedStreamWinsOverAFailedSave) {
  MemoryFileSystem healthy;
  const std::string screen = play(kRedraws, healthy).screen;
  // Room for everything up to the first board's action menu: the board is
  // shown and its save has failed when the screen fails.
  ScreenFailingAfter failingScreen(screen.find(testing::texts::kActions));
  InputFailingAfter failingInput(kRedraws);
  std::stringbuf replies(kRedraws);
  std::ostringstream fine;
  std::ostream brokenOut(&failingScreen);
  const struct {
    const char* name;
    std::streambuf& in;
    std::ostream& out;
    int status;
  } cases[] = {
      {"the screen", replies, brokenOut, kExitOutputFailed},
      {"the input", failingInput, fine, kExitInputFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.failFrom(Call::kRename, 1);
    std::ostringstream errors;
    EXPECT_EQ(playGame(c.in, c.out, errors, testing::kFixedClock, files),
              c.status);
    EXPECT_EQ(errors.str(), kFailed);
  }
}

}  // namespace
}  // namespace sudoku
