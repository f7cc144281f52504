// The built game's saves on the real system: each is synced before the
// rename that makes it current, a power cut of a real file system leaves a
// whole board, a change on a file system with whole-second times is found,
// and a signal that comes in the middle of a save, or to the game as process
// 1, ends the game as that signal does, at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/play.hpp"
#include "tests/e2e_game.hpp"
#include "tests/mounted.hpp"
#include "tests/planted.hpp"
#include "tests/player.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A game traced by strace: every rename onto the step file moves a
// temporary file whose data was synced after its last write; and, for the
// Linux game, the screen was written before each such sync, so that the
// board never waits for the disk. The Windows game is traced with Wine's
// server, which makes its renames, started anew under the tracer; Wine makes
// FlushFileBuffers an fsync.
TEST(Durability, EveryRenameFollowsASyncOfTheSameFile) {
  ScopedTempDir folder;
  const fs::path trace = folder.path() / "trace";
  fs::create_directory(folder.path() / "game");
  // Every file a call names, by its path (-y), and every process (-f),
  // stopped only at the calls traced (--seccomp-bpf): Wine makes many more.
  std::vector<std::string> command = {
      "strace",
      "-f",
      "--seccomp-bpf",
      "-y",
      "-qq",
      "-s",
      "4096",
      "-o",
      trace.string(),
      "-e",
      "trace=write,fdatasync,fsync,rename,renameat,renameat2"};
  std::vector<std::string> game = gameCommand();
  if (gameIsWindows()) game.insert(game.begin() + 1, "--fresh-server");
  command.insert(command.end(), game.begin(), game.end());
  GameProcess process(folder.path() / "game", command, untracedLeaks,
                      gameIsWindows());
  // A Windows game starts Wine's server and services anew, traced.
  process.setPatience(std::chrono::seconds(90));
  Player player(process, folder.path() / "game" / "WriteEasy.txt");
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
    player.solve(true);
    player.playAgain(false);
  });
  ASSERT_EQ(process.wait(nullptr, std::chrono::seconds(90)), 0)
      << process.errors();

  // A call, after the process's number that -f puts first.
  const std::regex call(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+= (-?\d+))");
  // A file named by its path, as a descriptor (<path>) or quoted.
  const std::regex named(R"re(<([^>]*)>|"([^"]*)")re");
  // A call that another process's cut in two: its start, and its end.
  const std::regex cut(R"(^(\d+)\s+(.*) <unfinished \.\.\.>$)");
  const std::regex resumed(R"(^(\d+)\s+<\.\.\. \w+ resumed>(.*)$)");
  const auto name = [](const std::string& path) {
    return fs::path(path).filename().string();
  };
  std::set<std::string> synced;
  std::map<std::string, std::string> started;  // by process
  int renames = 0;
  // What the screen, the pipe of standard output, was written since the
  // last save's rename, and the board each temporary file was written, as
  // strace quotes them (a board's lines alike in both).
  std::string screen;
  std::map<std::string, std::string> boardOf;
  const auto quoted = [](const std::string& args) {
    const std::size_t start = args.find(", \"");
    const std::size_t end = args.rfind("\", ");
    return start == std::string::npos || end == std::string::npos ||
                   end <= start + 3
               ? std::string()
               : args.substr(start + 3, end - start - 3);
  };
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch half;
    if (std::regex_match(line, half, cut)) {
      started[half[1]] = half[2];
      continue;
    }
    // Whole again once it ends: a call is done when it returns.
    if (std::regex_match(line, half, resumed)) {
      line = started[half[1]] + std::string(half[2]);
    }
    std::smatch parts;
    if (!std::regex_search(line, parts, call) || parts[3] == "-1") continue;
    const std::string which = parts[1];
    const std::string args = parts[2];
    std::vector<std::string> files;
    for (auto it = std::sregex_iterator(args.begin(), args.end(), named);
         it != std::sregex_iterator(); ++it) {
      files.push_back(name((*it)[1].matched ? (*it)[1] : (*it)[2]));
    }
    if (files.empty()) continue;
    if (which == "write") {
      synced.erase(files[0]);
      if (files[0].rfind("pipe:", 0) == 0) screen += quoted(args);
      if (files[0].rfind("WriteEasy.txt.", 0) == 0) {
        const std::string text = quoted(args);
        const std::string header = "Pas nou\\n\\n";
        boardOf[files[0]] =
            text.rfind(header, 0) == 0 ? text.substr(header.size()) : text;
      }
    } else if (which == "fdatasync" || which == "fsync") {
      synced.insert(files[0]);
      if (!gameIsWindows() && files[0].rfind("WriteEasy.txt.", 0) == 0) {
        EXPECT_NE(screen.find(boardOf[files[0]]), std::string::npos)
            << "synced before its board was on the screen: " << line;
      }
    } else if (which.rfind("rename", 0) == 0 && files.size() == 2 &&
               files[1] == "WriteEasy.txt") {
      ++renames;
      screen.clear();
      EXPECT_EQ(synced.count(files[0]), 1u) << "renamed unsynced: " << line;
    }
  }
  EXPECT_EQ(renames, player.boards);
}

// The power of a real file system cut after some saves, as xfstests does:
// another file is synced (any program may do so, and it takes the journal,
// with the game's renames, to the disk), then the file system is shut down
// without flushing its log. Mounted again, the step file is a whole board
// the game showed.
TEST(Durability, PowerCutOnARealFileSystem) {
  for (const std::size_t cutAfter : {5u, 15u, 25u}) {
    SCOPED_TRACE("cut after " + std::to_string(cutAfter) + " moves");
    ScopedTempDir folder;
    MountedImage image(folder.path(), "320M", "mkfs.xfs -q -f",
                       {"mkfs.xfs", "xfs_io", "mount", "umount"}, "xfsprogs");
    if (!image.why().empty()) GTEST_SKIP() << image.why();
    const fs::path& disk = image.disk();
    std::set<std::string> shown;
    {
      Game process(disk);
      Player player(process, disk / "WriteEasy.txt");
      ASSERT_NO_THROW({
        player.signIn("Ana");
        player.chooseLevel(3);
        shown.insert(saved(player.board));
        for (const auto& [line, column] : emptyCells(player.board)) {
          if (shown.size() > cutAfter) break;
          player.add(line, column, startingGrid()[line][column], "2");
          shown.insert(saved(player.board));
        }
        player.settle();
      });
      std::ofstream(disk / "altul") << "al altui program";
      const auto cut =
          runCommand("xfs_io -c fsync " + (disk / "altul").string() +
                     " && xfs_io -x -c shutdown " + disk.string());
      ASSERT_EQ(cut.first, 0) << cut.second;
      process.closeInput();
      process.wait();
    }
    const std::string remounted = image.remount();
    ASSERT_EQ(remounted, "");
    Names temporaries;
    for (const auto& name : listFolder(disk)) {
      if (name.rfind("WriteEasy.txt.", 0) == 0) temporaries.push_back(name);
    }
    // The last save's temporary file may be left: its creation reached the
    // disk, its rename did not.
    EXPECT_LE(temporaries.size(), 1u);
    // The synced file took the journal, with the renames of five saves or
    // more, to the disk: one of them stands.
    EXPECT_EQ(shown.count(readFile(disk / "WriteEasy.txt")), 1u)
        << "the step file after the cut:\n"
        << readFile(disk / "WriteEasy.txt");
  }
}

// A file system whose times are whole seconds (ext2, and ext4 made with
// 128-byte inodes): another program changes a digit in place, in the second
// of the last save, its size and time left alone. Only the bytes, read by
// the file's name, count: the game ends with 3 and says the file was
// changed or replaced.
TEST(Durability, AChangeWithinTheSecondOfTheLastSave) {
  ScopedTempDir folder;
  MountedImage image(folder.path(), "32M", "mkfs.ext2 -q -F -I 128",
                     {"mkfs.ext2", "mount", "umount"}, "e2fsprogs");
  if (!image.why().empty()) GTEST_SKIP() << image.why();
  const fs::path& disk = image.disk();
  Game process(disk);
  Player player(process, disk / "WriteEasy.txt");
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
    player.settle();
  });
  ASSERT_TRUE(writeOver(disk / "WriteEasy.txt", "Pas vechi", true))
      << std::strerror(errno);
  process.closeInput();
  EXPECT_EQ(process.wait(), kExitNotSaved);
  EXPECT_EQ(process.told(),
            "WriteEasy.txt nu mai contine ultima tabla aratata: a fost "
            "schimbat sau inlocuit de altcineva.\n");
}

// Nothing of the game's is open while it waits for a reply: the file system
// it plays on can be remounted read-only meanwhile, as an administrator or a
// backup may do, and its saves go on once it is writable again.
TEST(Remount, ReadOnlyWhileTheGameWaits) {
  ScopedTempDir folder;
  MountedImage image(folder.path(), "32M", "mkfs.ext2 -q -F",
                     {"mkfs.ext2", "mount", "umount"}, "e2fsprogs");
  if (!image.why().empty()) GTEST_SKIP() << image.why();
  const fs::path& disk = image.disk();
  Game process(disk);
  Player player(process, disk / "WriteEasy.txt");
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
  });
  ASSERT_TRUE(process.waitUntilBlockedIn("read"));
  const auto readOnly = runCommand("mount -o remount,ro " + disk.string());
  EXPECT_EQ(readOnly.first, 0) << readOnly.second;
  const auto writable = runCommand("mount -o remount,rw " + disk.string());
  ASSERT_EQ(writable.first, 0) << writable.second;
  const auto [line, column] = emptyCells(player.board).front();
  ASSERT_NO_THROW(player.add(line, column, startingGrid()[line][column], "2"));
  process.closeInput();
  EXPECT_EQ(process.wait(), kExitPlayed);
  EXPECT_EQ(process.told(), "");
}

// Faults put into the game's own system calls by strace, in the save of the
// second board or in the read-back at the end, each a thing a real disk, a
// network file system or a signal can do: a save that fails is told, keeps
// the old board and leaves no temporary file, and the next save goes on; a
// failed read-back is told; and the status says whether the step file holds
// the last board.
TEST(InjectedFaults, SavesAndTheReadBackSayWhatFailed) {
  // strace takes one set of calls to trace, and injects only into those.
  const std::string refused =
      "-e trace=rename,renameat,renameat2,unlink,unlinkat "
      "-e inject=rename,renameat,renameat2:error=EACCES";
  const std::string removal = " -e inject=unlink,unlinkat:error=EINTR:when=";
  // The read-back's calls, by its name, which strace names by the whole
  // path once it is open.
  const std::string theEnd =
      "-P WriteEasy.txt -P \"$(pwd -P)/WriteEasy.txt\" "
      "-e trace=openat,fstat,newfstatat,read "
      "-e inject=openat,fstat,newfstatat,read:error=EINTR:when=1+2";
  const std::string readBack =
      "-P \"$(pwd -P)/WriteEasy.txt\" -e trace=read "
      "-e inject=read:error=EINTR:when=";
  const std::string again = kSavingAgainLine;
  const struct {
    const char* name;
    std::string strace;
    std::string told;    // "<pid>" stands for the game's process number
    bool oldBoardKept;   // by the failed second save
    bool lastSaved;      // at the end; else the first board stays
    bool temporaryLeft;  // named on standard error
    int status;
    int signal;
  } cases[] = {
      // A real disk's EIO, or NFS telling of data lost at the sync: the save
      // fails before its rename.
      {"the sync reports lost data",
       "-e trace=fdatasync,fsync -e inject=fdatasync,fsync:error=EIO:when=2",
       saveFailedLine("Input/output error") + again, true, true, false,
       kExitPlayed, 0},
      {"the rename is refused", refused + ":when=2",
       saveFailedLine("Permission denied") + again, true, true, false,
       kExitPlayed, 0},
      // A signal waits for the save under way: after a refused rename, for
      // its removal; once the file is made, for its commit.
      {"a signal as the refused rename returns",
       refused + ":signal=SIGTERM:when=2", "", true, false, false, -1, SIGTERM},
      {"a signal as the temporary file is made",
       "-P WriteEasy.txt.$$.tmp -e trace=openat "
       "-e inject=openat:signal=SIGTERM:when=2",
       "", false, true, false, -1, SIGTERM},
      {"a signal as the removal after a refused rename returns",
       refused + ":when=2 -e inject=unlink,unlinkat:signal=SIGTERM:when=1", "",
       true, false, false, -1, SIGTERM},
      // A network file system tells of a late write error only at the
      // close, which comes before the rename: the old board stands.
      {"the close before the rename fails",
       "-P \"$(pwd -P)/WriteEasy.txt.$$.tmp\" -e trace=close "
       "-e inject=close:error=EIO:when=2",
       saveFailedLine("Input/output error") + again, true, true, false,
       kExitPlayed, 0},
      {"the removal after a refused rename is interrupted once",
       refused + ":when=2" + removal + "1",
       saveFailedLine("Permission denied") + again, true, true, false,
       kExitPlayed, 0},
      // Interrupted without end, it fails within the bound: the file stays,
      // named, and saving stops.
      {"every removal is interrupted", refused + ":when=2" + removal + "1+",
       "Tabla nu a putut fi salvata in WriteEasy.txt: Permission denied; "
       "fisierul temporar WriteEasy.txt.<pid>.tmp a ramas, fiindca nu a putut "
       "fi sters: Interrupted system call. Tabla nu se mai salveaza pana la "
       "sfarsitul jocului.\n",
       true, false, true, kExitNotSaved, 0},
      {"every call of the read-back is interrupted once", theEnd, "", false,
       true, false, kExitPlayed, 0},
      // The bound is 1,000 in a row, counted: one fewer gets through.
      {"the read-back is interrupted 999 times in a row", readBack + "1..999",
       "", false, true, false, kExitPlayed, 0},
      {"the read-back is interrupted 1,000 times in a row",
       readBack + "1..1000",
       "WriteEasy.txt nu a putut fi citit inapoi: Interrupted system call.\n",
       false, true, false, kExitNotSaved, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const fs::path stepFile = folder.path() / "WriteEasy.txt";
    GameProcess process(folder.path(), tracedGame(c.strace), untracedLeaks);
    Player player(process, stepFile, /*stepFileWorks=*/false);
    const auto addOne = [&] {
      const auto [line, column] = emptyCells(player.board).front();
      player.add(line, column, startingGrid()[line][column], "2");
    };
    std::string first;
    ASSERT_NO_THROW({
      player.signIn("Ana");
      player.chooseLevel(1);
    });
    first = saved(player.board);
    std::string shownLast;
    if (c.signal != 0) {
      // The game ends in that save, the board shown before it.
      process.send(fillReplies(player.board, 1));
      const auto [line, column] = emptyCells(player.board).front();
      player.board[line][column] = startingGrid()[line][column];
      shownLast = shown(player.board) + std::string(texts::kActions);
    } else {
      ASSERT_NO_THROW({
        addOne();
        player.settle();
      });
      EXPECT_EQ(readFile(stepFile),
                c.oldBoardKept ? first : saved(player.board));
      ASSERT_NO_THROW(addOne());
    }
    process.closeInput();
    // What the game flushed before it ended: the move, its board and the
    // menu when a signal ended it in the move's save, else nothing more.
    EXPECT_EQ(process.readToEnd(),
              c.signal != 0
                  ? std::string(texts::kAddPrompt) +
                        texts::freeAndOffer(kLevelCounts[0], 3) + shownLast
                  : "");
    const int status = process.wait();
    ASSERT_FALSE(process.timedOut()) << "the game did not end";
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(process.signal(), c.signal);
    const std::string temporary =
        "WriteEasy.txt." + std::to_string(process.pid()) + ".tmp";
    std::string told = c.told;
    if (const auto at = told.find("<pid>"); at != std::string::npos) {
      told.replace(at, 5, std::to_string(process.pid()));
    }
    EXPECT_EQ(process.errors(), told);
    Names expected = {"Ana", "WriteEasy.txt"};
    if (c.temporaryLeft) expected.push_back(temporary);
    EXPECT_EQ(listFolder(folder.path()), expected);
    EXPECT_EQ(readFile(stepFile), c.lastSaved ? saved(player.board) : first);
  }
}

// A signal that comes while a save syncs its file or renames it waits for
// that save, so that the file holds the board the screen showed, and then
// ends the game as it asks, leaving no temporary file. strace sends the
// signal as the third such call starts, in the save of the second board
// after the first.
TEST(SaveSignals, ASignalInTheMiddleOfASaveEndsTheGameOnceItIsSaved) {
  const struct {
    const char* call;
    std::size_t moves;  // those whose board the step file holds
  } cases[] = {
      {"fdatasync", 2},
      {"rename", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SIGTERM at the third ") + c.call);
    ScopedTempDir folder;
    const fs::path stepFile = folder.path() / "WriteEasy.txt";
    GameProcess process(
        folder.path(),
        {"strace", "-qq", "-o", "/dev/null", "-e",
         std::string("trace=") + c.call, "-e",
         std::string("inject=") + c.call + ":signal=SIGTERM:when=3",
         gameCommand().front()});
    Player player(process, stepFile);
    ASSERT_NO_THROW({
      player.signIn("Ana");
      player.chooseLevel(1);
    });
    // Typed ahead: a game that lost the signal would show every board.
    process.send(fillReplies(player.board, 5));
    process.closeInput();
    const std::vector<std::string> boards = boardsShown(process.readToEnd());
    process.wait();
    ASSERT_FALSE(process.timedOut()) << "the game did not end";
    EXPECT_EQ(process.signal(), SIGTERM);
    // The screen first: the board of the interrupted save is on it, and
    // nothing after it.
    EXPECT_EQ(boards.size(), c.moves) << "the game went on after the signal";
    Grid expected = player.board;
    const auto empty = emptyCells(player.board);
    for (std::size_t move = 0; move < c.moves; ++move) {
      const auto [line, column] = empty[move];
      expected[line][column] = startingGrid()[line][column];
    }
    EXPECT_EQ(readFile(stepFile), saved(expected));
    EXPECT_EQ(listFolder(folder.path()), (Names{"Ana", "WriteEasy.txt"}));
  }
}

// A signal as the first save makes its temporary file, before any save has
// worked, waits for that save: the game ends by that signal, the step file
// holding the board shown, and no temporary file left.
TEST(SaveSignals, ASignalAsTheFirstSaveMakesItsFileWaitsForThatSave) {
  ScopedTempDir folder;
  GameProcess process(folder.path(),
                      tracedGame("-P WriteEasy.txt.$$.tmp -e trace=openat "
                                 "-e inject=openat:signal=SIGTERM:when=1"),
                      untracedLeaks);
  Player player(process, folder.path() / "WriteEasy.txt");
  ASSERT_NO_THROW(player.signIn("Ana"));
  process.send("1\n1\n");
  process.closeInput();
  const std::vector<std::string> boards = boardsShown(process.readToEnd());
  process.wait();
  ASSERT_FALSE(process.timedOut()) << "the game did not end";
  EXPECT_EQ(process.signal(), SIGTERM);
  EXPECT_EQ(listFolder(folder.path()), (Names{"Ana", "WriteEasy.txt"}));
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(readFile(folder.path() / "WriteEasy.txt"), boards.front());
}

// As process 1 of a PID namespace, as in a container, a signal without a
// handler is dropped by the kernel: the game still ends on SIGTERM, with
// the status a shell gives for it (128 + 15), instead of playing on.
TEST(SaveSignals, ProcessOneEndsOnTheSignal) {
  constexpr int kRefused = 125;
  ScopedTempDir folder;
  Game process(folder.path(), [] {
    // This process stays outside, passes SIGTERM on to the game, and ends
    // with its status; the game is its child, process 1 of the namespace.
    // A user needs a namespace of users of their own to make one of PIDs.
    const int flags =
        geteuid() == 0 ? CLONE_NEWPID : CLONE_NEWUSER | CLONE_NEWPID;
    if (unshare(flags) != 0) _exit(kRefused);
    static pid_t game = fork();
    if (game == 0) return;
    if (game < 0) _exit(kRefused);
    signal(SIGTERM, [](int) { kill(game, SIGTERM); });
    int raw = 0;
    while (waitpid(game, &raw, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 100 + WTERMSIG(raw));
  });
  if (!process.expect(texts::kSignIn)) {
    const int status = process.wait();
    if (status == kRefused) GTEST_SKIP() << "PID namespaces are refused here";
    FAIL() << "no sign-in prompt; status " << status << process.errors();
  }
  kill(process.pid(), SIGTERM);
  EXPECT_EQ(process.wait(), 128 + SIGTERM);
  EXPECT_FALSE(process.timedOut()) << "the game played on as process 1";
}

}  // namespace
}  // namespace sudoku::testing
