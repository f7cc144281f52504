#include "game/play.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = FaultFileSystem::Call;
using Names = std::vector<std::string>;

const std::string kFailed = testing::saveFailedLine("No space left on device");
const std::string& kAgain = testing::kSavingAgainLine;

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

Played play(const std::string& replies, FileSystem& files) {
  std::stringbuf in(replies);
  std::ostringstream screen;
  std::ostream& out = screen;
  std::ostringstream errors;
  const int status = playGame(in, out, errors, testing::kFixedClock, files);
  return {screen.str(), errors.str(), status};
}

// Each step of the save failing, for good or for a while, and what stands
// under the step file's name at the end, and what the player and a script
// see: the screen is the same whatever fails; standard error has one line
// when saving fails and one when it works again, and one at the end that
// says why the step file does not hold the last board shown, unless a failed
// save said it; the exit status says whether the step file holds it.
TEST(Play, WhatAFailingSaveShows) {
  using Arrange = std::function<void(FaultFileSystem&, MemoryFileSystem&)>;
  const Arrange nothing = [](FaultFileSystem&, MemoryFileSystem&) {};
  const struct {
    const char* name;
    Arrange arrange;
    std::string replies;
    std::string errors;
    bool holdsLastBoard;  // whether the step file does, at the end
    int status;
  } cases[] = {
      {"nothing fails", nothing, kRedraws, "", true, kExitPlayed},
      {"no save can create its file",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCreate, 2);
       },
       kRedraws, kFailed, false, kExitNotSaved},
      {"a full disk",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kWrite, 1);
       },
       kRedraws, kFailed, false, kExitNotSaved},
      {"every commit fails",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCommit, 1);
       },
       kRedraws, kFailed, false, kExitNotSaved},
      {"saving recovers mid-game",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 3);
       },
       kRedraws, kFailed + kAgain, true, kExitPlayed},
      {"every sync fails",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kSync, 1);
       },
       kRedraws, kFailed, false, kExitNotSaved},
      // The file holds the board shown last, whatever the failed save was
      // asked: a script is told the save failed, and that nothing is behind.
      {"the last save fails, of a board redrawn",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 4, 4);
       },
       kRedraws, kFailed, true, kExitPlayed},
      {"the last save fails, of a board changed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 3, 3);
       },
       redrawThenAdd(), kFailed, false, kExitNotSaved},
      {"the temporary file taken away before its commit",
       [](FaultFileSystem& files, MemoryFileSystem& memory) {
         files.beforeEachCall([&](Call call) {
           if (call == Call::kCommit && files.calls(Call::kCommit) == 0) {
             memory.takeAway("WriteEasy.txt.4242.tmp");
           }
         });
       },
       kRedraws,
       "Tabla nu a putut fi salvata in WriteEasy.txt: No such file or "
       "directory.\n" +
           kAgain,
       true, kExitPlayed},
      // As under a umask of 0477: the game's own file can't be read by its
      // name, as no reader of it could.
      {"new files unreadable to their owner",
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.makeNewFilesUnreadable();
       },
       kRedraws,
       "WriteEasy.txt nu a putut fi citit inapoi: Permission denied.\n", true,
       kExitNotSaved},
      {"the step file can't be read back",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kRead, 1, Failure::kOther, "Input/output error");
       },
       kRedraws,
       "WriteEasy.txt nu a putut fi citit inapoi: Input/output error.\n", true,
       kExitNotSaved},
      {"another game replaces the step file as the game ends",
       [](FaultFileSystem& files, MemoryFileSystem& memory) {
         files.beforeEachCall([&](Call call) {
           if (call == Call::kRead) memory.plantFile("WriteEasy.txt", "Bob");
         });
       },
       kRedraws,
       "WriteEasy.txt nu mai contine ultima tabla aratata: a fost schimbat "
       "sau inlocuit de altcineva.\n",
       false, kExitNotSaved},
      {"a temporary file that can't be removed",
       [](FaultFileSystem& files, MemoryFileSystem& memory) {
         files.failFrom(Call::kCommit, 1);
         memory.refuseRemovals("Operation not permitted");
       },
       kRedraws,
       "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on "
       "device; fisierul temporar WriteEasy.txt.4242.tmp a ramas, fiindca nu "
       "a putut fi sters: Operation not permitted. Tabla nu se mai salveaza "
       "pana la sfarsitul jocului.\n",
       false, kExitNotSaved},
      // A board changed after saving stopped is a board the file lacks.
      {"a value put in after saving stopped",
       [](FaultFileSystem& files, MemoryFileSystem& memory) {
         files.failFrom(Call::kCommit, 2);
         memory.refuseRemovals("Operation not permitted");
       },
       redrawThenAdd(),
       "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on "
       "device; fisierul temporar WriteEasy.txt.4242.tmp a ramas, fiindca nu "
       "a putut fi sters: Operation not permitted. Tabla nu se mai salveaza "
       "pana la sfarsitul jocului.\n",
       false, kExitNotSaved},
      {"failing before any board: nothing was shown to keep",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCommit, 1);
       },
       "Ana\n1\n", "", true, kExitPlayed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem healthy;
    const std::string screen = play(c.replies, healthy).screen;
    MemoryFileSystem memory;
    FaultFileSystem files(memory);
    c.arrange(files, memory);
    const Played played = play(c.replies, files);
    EXPECT_EQ(played.screen, screen);
    EXPECT_EQ(played.errors, c.errors);
    EXPECT_EQ(played.status, c.status);
    const std::vector<std::string> boards = testing::boardsShown(screen);
    EXPECT_EQ(boards.empty() ? !memory.read("WriteEasy.txt")
                             : memory.read("WriteEasy.txt") == boards.back(),
              c.holdsLastBoard);
    EXPECT_LE(memory.names().size(), 3u) << "at most one temporary file";
  }
}

// A screen that logs each flush, with what it has shown by then.
class LoggedScreen final : public std::stringbuf {
 public:
  explicit LoggedScreen(std::vector<std::string>& log) : log_(log) {}

 protected:
  int sync() override {
    log_.push_back("screen: " +
                   std::to_string(testing::boardsShown(str()).size()));
    return 0;
  }

 private:
  std::vector<std::string>& log_;
};

// At every board the screen comes first: its flush, with the board and the
// menu after it, is made before the step file's save is synced, on both
// platforms, so that the player never waits for the disk; and a signal's
// wait or a failed screen does not hold the save back (see the end-to-end
// tests).
TEST(Play, TheScreenIsOutBeforeTheStepFileIsSynced) {
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows" : "POSIX");
    MemoryFileSystem memory(windows ? "\r\n" : "\n", windows);
    FaultFileSystem files(memory);
    std::vector<std::string> log;
    int syncs = 0;
    files.beforeEachCall([&](Call call) {
      if (call == Call::kSync) log.push_back("sync " + std::to_string(++syncs));
    });
    std::stringbuf in(redrawThenAdd());
    LoggedScreen screen(log);
    std::ostream out(&screen);
    std::ostringstream errors;
    EXPECT_EQ(playGame(in, out, errors, testing::kFixedClock, files),
              kExitPlayed);
    // The screen's flushes between two saves carry no new board: only the
    // one before each sync counts.
    std::vector<std::string> beforeSyncs;
    for (std::size_t i = 1; i < log.size(); ++i) {
      if (log[i].rfind("sync", 0) == 0) beforeSyncs.push_back(log[i - 1]);
    }
    EXPECT_EQ(beforeSyncs, (Names{"screen: 1", "screen: 2", "screen: 3"}));
    EXPECT_EQ(syncs, 3);
  }
}

// A screen that takes what it is given and fails the flush that would show
// its `failAt`-th board.
class FailingScreen final : public std::stringbuf {
 public:
  explicit FailingScreen(std::size_t failAt) : failAt_(failAt) {}

 protected:
  int sync() override {
    return testing::boardsShown(str()).size() >= failAt_ ? -1 : 0;
  }

 private:
  std::size_t failAt_;
};

// A screen that can't be written ends the game with 2, and the board it
// could not show is saved all the same: the file follows the play.
TEST(Play, ABoardTheScreenCouldNotShowIsSaved) {
  MemoryFileSystem files;
  std::stringbuf in(redrawThenAdd());
  FailingScreen screen(3);
  std::ostream out(&screen);
  std::ostringstream errors;
  EXPECT_EQ(playGame(in, out, errors, testing::kFixedClock, files),
            kExitOutputFailed);
  const std::vector<std::string> boards = testing::boardsShown(screen.str());
  ASSERT_EQ(boards.size(), 3u);
  ASSERT_NE(boards[2], boards[1]);
  EXPECT_EQ(files.read("WriteEasy.txt"), boards[2]);
}

// A game played out and declined ends as one whose input ended: behind, it
// says so.
TEST(Play, ADeclinedGameBehindSaysSo) {
  const std::string replies =
      "Ana\n1\n1\n" + testing::fillReplies(testing::blankedBoard(10)) + "2\n";
  MemoryFileSystem healthy;
  EXPECT_EQ(play(replies, healthy).status, kExitPlayed);
  MemoryFileSystem memory;
  FaultFileSystem failing(memory);
  failing.fail(Call::kCommit, 11, 11);  // the last board's save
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
  const std::string left =
      "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on "
      "device; fisierul temporar WriteEasy.txt.4242.tmp a ramas, fiindca nu "
      "a putut fi sters: Operation not permitted. Tabla nu se mai salveaza "
      "pana la sfarsitul jocului.\n"
      "Fisierul temporar WriteEasy.txt.4242.tmp a fost sters la sfarsitul "
      "jocului.\n";
  for (const bool screenFails : {true, false}) {
    // A save that fails, or one that leaves its temporary file in a folder
    // that allows its removal again by the end: that removal is told too.
    for (const bool leftBehind : {false, true}) {
      SCOPED_TRACE(std::string(screenFails ? "the screen" : "the input") +
                   (leftBehind ? ", a temporary file left" : ""));
      // Room for everything up to the first board's action menu: the board
      // is shown and its save has failed when the screen fails.
      ScreenFailingAfter failingScreen(screen.find(testing::texts::kActions));
      InputFailingAfter failingInput(kRedraws);
      std::stringbuf replies(kRedraws);
      std::ostringstream fine;
      std::ostream brokenOut(&failingScreen);
      MemoryFileSystem memory;
      FaultFileSystem files(memory);
      files.failFrom(Call::kCommit, 1);
      if (leftBehind) {
        files.beforeEachCall([&](Call call) {
          if (call == Call::kDiscard) {
            memory.refuseRemovals(files.calls(Call::kDiscard) == 0
                                      ? "Operation not permitted"
                                      : "");
          }
        });
      }
      std::ostringstream errors;
      EXPECT_EQ(playGame(screenFails ? static_cast<std::streambuf&>(replies)
                                     : failingInput,
                         screenFails ? brokenOut : fine, errors,
                         testing::kFixedClock, files),
                screenFails ? kExitOutputFailed : kExitInputFailed);
      EXPECT_EQ(errors.str(), leftBehind ? left : kFailed);
      EXPECT_EQ(memory.names(), Names{"Ana"});
    }
  }
}

}  // namespace
}  // namespace sudoku
