// The built game on broken or unusual standard streams: it never crashes or
// hangs; a stream it can't use ends it at once with the status the manual
// names, and what it saved stays whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/play.hpp"
#include "tests/e2e_game.hpp"
#include "tests/player.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Puts `path`, opened with `flags`, in place of descriptor `fd`.
void replaceStream(int fd, const char* path, int flags) {
  const int opened = open(path, flags, 0600);
  if (opened < 0) _exit(126);
  dup2(opened, fd);
  close(opened);
}

// The game's status, the signal that ended it, whether it dumped core, and
// what it printed on the pipe.
TEST(Streams, UnusableStreamsEndTheGame) {
  const std::string prompt(texts::kSignIn);
  const struct {
    const char* what;
    std::function<void()> inChild;
    std::string shown;
    int status;
  } cases[] = {
      {"closed input", [] { close(STDIN_FILENO); }, prompt, kExitInputFailed},
      {"a folder as input", [] { replaceStream(STDIN_FILENO, ".", O_RDONLY); },
       prompt, kExitInputFailed},
      // What nohup leaves for a terminal's input.
      {"input open only for writing",
       [] { replaceStream(STDIN_FILENO, "/dev/null", O_WRONLY); }, prompt,
       kExitInputFailed},
      {"output to a full device",
       [] { replaceStream(STDOUT_FILENO, "/dev/full", O_WRONLY); }, "",
       kExitOutputFailed},
      {"closed output", [] { close(STDOUT_FILENO); }, "", kExitOutputFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir folder;
    Game game(folder.path(), c.inChild);
    game.send("Ana\n1\n1\n");
    EXPECT_EQ(game.readToEnd(), c.shown);
    EXPECT_EQ(game.wait(), c.status);
    EXPECT_EQ(game.signal(), 0);
    EXPECT_FALSE(game.dumpedCore());
    EXPECT_EQ(listFolder(folder.path()), Names{});
  }
}

// A game started with standard error closed (2>&-, as a script that
// silences errors, or a service manager, may start it) holds descriptor 2 on
// the null device, so that none of the game's files can take it, also where
// that open is interrupted once; where the null device is refused, its lines
// still never reach a file. Its step file holds the board whole, and a
// redraw whose save failed ends with 0, as where the line goes nowhere.
TEST(Streams, ClosedStandardError) {
  const std::string nullDevice = "-P /dev/null -e trace=open,openat ";
  const struct {
    const char* name;
    std::string strace;  // faults in the game's open of /dev/null
    bool held;           // descriptor 2, on the null device
  } cases[] = {
      {"standard error closed", "", true},
      {"the null device's open interrupted once",
       nullDevice + "-e inject=open,openat:error=EINTR:when=1", true},
      {"the null device refused",
       nullDevice + "-e inject=open,openat:error=EACCES", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    // As a user's game, whom the folder's mode refuses.
    const auto inChild = [&c] {
      if (c.strace.empty()) {
        asAUsersGame(022)();
      } else {
        untracedLeaks();
      }
      close(STDERR_FILENO);
    };
    GameProcess process(folder.path(),
                        c.strace.empty()
                            ? gameCommand()
                            : tracedGame(c.strace, /*asAUser=*/true),
                        inChild);
    Player player(process, folder.path() / "WriteEasy.txt",
                  /*stepFileWorks=*/false);
    ASSERT_NO_THROW({
      player.signIn("Ana");
      player.chooseLevel(1);
      player.settle();
    });
    std::error_code error;
    const fs::path two = fs::read_symlink(
        "/proc/" + std::to_string(process.pid()) + "/fd/2", error);
    EXPECT_EQ(error ? "closed" : two.string(), c.held ? "/dev/null" : "closed");
    // The redraw's save is refused, and the game tells it to no one.
    fs::permissions(folder.path(),
                    fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_NO_THROW({
      player.send("3\n");
      player.expect(shown(player.board) + std::string(texts::kActions));
      player.settle();
    });
    fs::permissions(folder.path(), fs::perms::owner_all);
    process.closeInput();
    EXPECT_EQ(process.wait(), kExitPlayed);
    EXPECT_EQ(process.errors(), "");
    EXPECT_EQ(readFile(folder.path() / "WriteEasy.txt"), saved(player.board));
    EXPECT_EQ(listFolder(folder.path()), (Names{"Ana", "WriteEasy.txt"}));
  }
}

// A parent may leave the game's input non-blocking; replies that come after
// the game asked are waited for, and the game plays to its end as usual.
TEST(Streams, NonBlockingInputWithLateReplies) {
  ScopedTempDir folder;
  Game game(folder.path(), [] { fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK); });
  Player player(game, folder.path() / "WriteEasy.txt");
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
    player.solve(true);
    player.playAgain(false);
  });
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(game.wait(), kExitPlayed);
}

// A wait for input that fails ends the game with status 1 at once: taken as
// ready, or ignored, it would spin and play on. A limit of no descriptors,
// set on the running game while it waits, makes its next poll refuse a set
// of one. (Set only once the game has signed in: the sanitizers' checks of
// a first call need descriptors of their own.)
TEST(Streams, AFailedWaitForInputEndsTheGame) {
  ScopedTempDir folder;
  Game game(folder.path(), [] { fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK); });
  ASSERT_TRUE(game.expect(texts::kSignIn));
  game.send("Ana\n");
  ASSERT_TRUE(game.expect(std::string(texts::kTitle)));
  // The limit is set once the game waits in its poll, which it has passed
  // by then; a game not there yet would fail at once, before the menu.
  ASSERT_TRUE(game.waitUntilBlockedIn("poll"))
      << "the game never waited for input";
  const rlimit none{0, 0};
  ASSERT_EQ(prlimit(game.pid(), RLIMIT_NOFILE, &none, nullptr), 0);
  game.send("1\n");
  EXPECT_TRUE(game.expect(std::string(texts::kLevels)));
  EXPECT_EQ(game.wait(), kExitInputFailed);
  EXPECT_FALSE(game.timedOut()) << "the game played on after a failed wait";
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(listFolder(folder.path()), Names{"Ana"});
}

// Reads and waits of the standard streams interrupted by a signal, or reads
// and writes answered "try again" while the wait says ready, as strace makes
// them: once, the game goes on; every time, it ends within the bound, with
// the status of the stream, instead of retrying for ever. The replies come
// through a FIFO, and so does the screen where its writes are the faulty
// ones, so that strace can tell the game's reads and writes of its streams
// from the step file's and the sanitizers' own.
TEST(Streams, InterruptedReadsAndWaitsEndTheGameOnlyWithoutEnd) {
  // Which stream is left non-blocking, so that the game waits on it: its
  // input, kept open for more replies, or its output, not read for a while.
  enum class Waits { kNever, kForInput, kForOutput };
  const std::string waits =
      "-e trace=poll,ppoll -e inject=poll,ppoll:error=EINTR";
  const std::string readsOfInput =
      "-P \"$(pwd -P)/replies\" -e trace=read -e inject=read:";
  const struct {
    const char* name;
    std::string strace;
    Waits waits;
    int status;
    bool screenIsFifo = false;
  } cases[] = {
      // The bound is 1,000 in a row, counted: one fewer gets through.
      {"a read of input interrupted 999 times in a row",
       readsOfInput + "error=EINTR:when=2..1000", Waits::kNever, kExitPlayed},
      {"a read of input interrupted 1,000 times in a row",
       readsOfInput + "error=EINTR:when=2..1001", Waits::kNever,
       kExitInputFailed},
      {"every wait for input interrupted", waits, Waits::kForInput,
       kExitInputFailed},
      {"every wait for output interrupted", waits, Waits::kForOutput,
       kExitOutputFailed},
      {"a read of input answered try again 999 times in a row",
       readsOfInput + "error=EAGAIN:when=2..1000", Waits::kNever, kExitPlayed},
      {"a read of input answered try again 1,000 times in a row",
       readsOfInput + "error=EAGAIN:when=2..1001", Waits::kNever,
       kExitInputFailed},
      // The first write to the screen is the sign-in prompt's.
      {"every write to the screen answered try again",
       "-P \"$(pwd -P)/screen\" -e trace=write "
       "-e inject=write:error=EAGAIN",
       Waits::kNever, kExitOutputFailed, /*screenIsFifo=*/true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const fs::path replies = folder.path() / "replies";
    ASSERT_EQ(mkfifo(replies.c_str(), 0600), 0);
    // Held open here for writing, so that the game's open does not wait.
    const int typist = open(replies.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(typist, 0);
    const fs::path screen = folder.path() / "screen";
    int watcher = -1;
    if (c.screenIsFifo) {
      ASSERT_EQ(mkfifo(screen.c_str(), 0600), 0);
      // Held open for reading, so that the game's writes find a reader.
      watcher = open(screen.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(watcher, 0);
    }
    const Waits waitsOn = c.waits;
    const bool screenIsFifo = c.screenIsFifo;
    GameProcess game(folder.path(), tracedGame(c.strace), [&] {
      untracedLeaks();
      replaceStream(STDIN_FILENO, replies.c_str(), O_RDONLY);
      if (screenIsFifo) replaceStream(STDOUT_FILENO, screen.c_str(), O_WRONLY);
      if (waitsOn == Waits::kForInput) fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
      if (waitsOn == Waits::kForOutput) {
        fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
      }
    });
    // Far more redraws than the pipe holds, where the output is to fill.
    std::string script = "Ana\n1\n1\n";
    const int redraws = c.waits == Waits::kForOutput ? 400 : 3;
    for (int i = 0; i < redraws; ++i) script += "3\n";
    ASSERT_EQ(::write(typist, script.data(), script.size()),
              static_cast<ssize_t>(script.size()));
    if (c.waits != Waits::kForInput) close(typist);
    // Nothing is read before the game ends: where the output is to fill, the
    // full pipe is what makes the game wait, however slow the machine.
    EXPECT_EQ(game.wait(), c.status);
    EXPECT_FALSE(game.timedOut()) << "retried for ever";
    game.readToEnd();
    EXPECT_EQ(game.errors(), "");
    if (c.waits == Waits::kForInput) close(typist);
    if (watcher >= 0) close(watcher);
  }
}

// A parent may leave the game's output non-blocking and read it slowly: the
// game waits for room and every byte arrives, in order, with status 0.
TEST(Streams, NonBlockingOutputWithASlowReader) {
  ScopedTempDir folder;
  Game game(folder.path(), [] { fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK); });
  Player player(game, folder.path() / "WriteEasy.txt");
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
  });
  // Far more redraws than the pipe holds, typed at once and not read yet.
  constexpr int kRedraws = 400;
  std::string replies;
  for (int i = 0; i < kRedraws; ++i) replies += "3\n";
  game.send(replies);
  ASSERT_TRUE(game.waitUntilBlockedIn("poll"))
      << "the game never waited for room in its output";
  const std::string redraw = shown(player.board) + std::string(texts::kActions);
  for (int i = 0; i < kRedraws; ++i) {
    ASSERT_TRUE(game.expect(redraw)) << "redraw " << i;
  }
  game.closeInput();
  EXPECT_EQ(game.readToEnd(), "");
  EXPECT_EQ(game.wait(), kExitPlayed);
}

// The screen is a file that a size limit stops mid-game: the game ends with
// the output status, and the step file holds the board whole.
TEST(Streams, OutputFailingMidGame) {
  ScopedTempDir folder;
  ScopedTempDir screenFolder;
  const fs::path screen = screenFolder.path() / "screen";
  Game game(folder.path(), [&] {
    replaceStream(STDOUT_FILENO, screen.c_str(), O_WRONLY | O_CREAT);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  std::string replies = "Ana\n1\n1\n";
  for (int i = 0; i < 10; ++i) replies += "3\n";
  game.send(replies);
  EXPECT_EQ(game.wait(), kExitOutputFailed);
  EXPECT_EQ(game.signal(), 0);
  const std::string shownText = readFile(screen);
  EXPECT_LT(shownText.size(), 1001u);
  // The board at the end of the title, the level menu and the prompt.
  const std::size_t board = shownText.find("+-------+");
  ASSERT_NE(board, std::string::npos);
  EXPECT_EQ(readFile(folder.path() / "WriteEasy.txt"),
            "Pas nou\n\n" + shownText.substr(board, kBoardBytes - 1));
  EXPECT_EQ(listFolder(folder.path()), (Names{"Ana", "WriteEasy.txt"}));
}

// A reader that quits, as head or a pager the player leaves does. The
// screen's ends the game with the output's status, on Linux as on Windows;
// standard error's is not fatal: the game plays on, with a save that fails
// and says so, to the status it would have had, and leaves no temporary file.
TEST(Streams, ReadersThatQuit) {
  const struct {
    const char* name;
    bool screensReaderQuits;
    int status;
  } cases[] = {
      {"the screen's reader quits", true, kExitOutputFailed},
      {"standard error's reader quits", false, kExitNotSaved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    // A folder under the step file's name fails every save, which standard
    // error is then told.
    fs::create_directory(folder.path() / "WriteEasy.txt");
    const bool errorsReaderQuits = !c.screensReaderQuits;
    Game game(folder.path(), [errorsReaderQuits] {
      int ends[2];
      if (!errorsReaderQuits || pipe(ends) != 0) return;
      dup2(ends[1], STDERR_FILENO);
      close(ends[0]);
      close(ends[1]);
    });
    ASSERT_TRUE(game.expect(texts::kSignIn));
    if (c.screensReaderQuits) game.closeOutput();
    game.send("Ana\n1\n1\n");
    game.closeInput();
    if (!c.screensReaderQuits) {
      // The board of the failed save, and the menu after it.
      EXPECT_NE(game.readToEnd().find(texts::kActions), std::string::npos);
    }
    EXPECT_EQ(game.wait(), c.status);
    EXPECT_EQ(game.signal(), 0);
    EXPECT_EQ(listFolder(folder.path()), (Names{"Ana", "WriteEasy.txt"}));
  }
}

}  // namespace
}  // namespace sudoku::testing
