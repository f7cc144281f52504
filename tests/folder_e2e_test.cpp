// The built game in a folder that others use too: whatever stands under the
// names it writes, a second game in the same folder, a file-size limit and
// signals at any moment. It changes no file but its own, leaves no temporary
// file, and the step file always holds a whole board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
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

// Makes `folder` refuse new files and changes, and returns the system's
// words for the refusal: its modes for a user, the immutable flag for root,
// whom modes do not stop. Empty where neither can be had.
std::string makeReadOnly(const fs::path& folder) {
  if (geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return std::strerror(EACCES);
  }
  return setFolderFlag(folder, FS_IMMUTABLE_FL, true) ? std::strerror(EPERM)
                                                      : "";
}

void makeWritable(const fs::path& folder) {
  setFolderFlag(folder, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
  std::error_code error;
  fs::permissions(folder, fs::perms::owner_all, error);
}

// The game's folder and, beside it, a folder with a file that planted links
// reach; anything written outside the game's folder shows there.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(game());
    fs::create_directory(outer_.path() / "outside");
    std::ofstream(outsideFile()) << "al altcuiva";
  }
  // A folder made read-only or append-only is cleared for its removal.
  void TearDown() override {
    if (fs::exists(game())) makeWritable(game());
  }
  fs::path game() const { return outer_.path() / "game"; }
  fs::path outsideFile() const { return outer_.path() / "outside" / "file"; }
  fs::path stepFile() const { return game() / "WriteEasy.txt"; }

  void expectOutsideUntouched() const {
    EXPECT_EQ(listFolder(outer_.path()), (Names{"game", "outside"}));
    EXPECT_EQ(listFolder(outer_.path() / "outside"), Names{"file"});
    EXPECT_EQ(readFile(outsideFile()), "al altcuiva");
  }

  ScopedTempDir outer_;
};

// A short game as "Ana": a board, a move and a redraw, then input ends.
void playShortGame(Player& player) {
  player.signIn("Ana");
  player.chooseLevel(1);
  const auto [line, column] = emptyCells(player.board).front();
  player.add(line, column, startingGrid()[line][column], "2");
  player.send("3\n");
  player.expect(shown(player.board) + std::string(texts::kActions));
  player.scor = kStartScore;
}

// The first board as "Ana" at level 1, and one value put in.
void playOneMove(Player& player) {
  player.signIn("Ana");
  player.chooseLevel(1);
  const auto [line, column] = emptyCells(player.board).front();
  player.add(line, column, startingGrid()[line][column], "2");
}

// A whole puzzle as "Ana" at level 1, with a detour, then no more.
void playOnePuzzle(Player& player) {
  player.signIn("Ana");
  player.chooseLevel(1);
  player.solve(true);
  player.playAgain(false);
}

// Each kind of thing planted under each name the game writes: the player's
// name, the temporary name an older game used, and the one this game tries
// first. It stays as it was, and the game plays on unchanged.
TEST_F(Folder, PlantedNamesAreLeftAlone) {
  const struct {
    const char* which;
    std::function<fs::path(const GameProcess&)> name;
    bool ownProcessNumber;
  } names[] = {
      {"the player's name", [&](const GameProcess&) { return game() / "Ana"; },
       false},
      {"a fixed temporary name",
       [&](const GameProcess&) { return game() / "WriteEasy.txt.tmp"; }, false},
      {"the game's own temporary name",
       [&](const GameProcess& process) {
         return game() /
                ("WriteEasy.txt." + std::to_string(process.pid()) + ".tmp");
       },
       true},
  };
  for (const auto& name : names) {
    for (const auto& planted : kPlanted) {
      // A Windows game under Wine has its own process numbers, and neither
      // symbolic links nor FIFOs mean there what they mean here.
      if (gameIsWindows() && (planted.posixOnly || name.ownProcessNumber)) {
        continue;
      }
      SCOPED_TRACE(std::string(planted.what) + " under " + name.which);
      fs::remove_all(game());
      fs::create_directory(game());
      Game process(game());
      // The game waits at sign-in, before any file is written.
      const fs::path path = name.name(process);
      planted.plant(path, outsideFile());
      const std::string before = describe(path);
      Player player(process, stepFile());
      ASSERT_NO_THROW(playShortGame(player));
      process.closeInput();
      EXPECT_EQ(process.readToEnd(), "");
      EXPECT_EQ(process.wait(), 0);
      EXPECT_EQ(describe(path), before);
      Names expected = {"Ana", "WriteEasy.txt", path.filename().string()};
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()),
                     expected.end());
      EXPECT_EQ(listFolder(game()), expected);
      if (!gameIsWindows()) {
        EXPECT_EQ(permissions(stepFile()), newFileMode());
        if (path.filename() != "Ana") {
          EXPECT_EQ(permissions(game() / "Ana"), newFileMode());
        }
      }
      expectOutsideUntouched();
    }
  }
}

// The step file itself as a link: the link is replaced by the board, and
// nothing is written where it pointed.
TEST_F(Folder, StepFileAsALink) {
  for (const fs::path& to :
       {outsideFile(), outsideFile().parent_path() / "x"}) {
    SCOPED_TRACE(to);
    fs::remove_all(game());
    fs::create_directory(game());
    fs::create_symlink(to, stepFile());
    Game process(game());
    Player player(process, stepFile());
    ASSERT_NO_THROW(playShortGame(player));
    process.closeInput();
    EXPECT_EQ(process.wait(), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(stepFile())));
    expectOutsideUntouched();
  }
}

// Below the size of one board no save can succeed: the old step file stays,
// no temporary file is left, the screen shows the game unchanged, and
// standard error and the status say that the step file is behind.
TEST_F(Folder, FileSizeLimitBelowOneBoard) {
  std::ofstream(stepFile()) << "tabla veche";
  Game process(game(), [] {
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  Player player(process, stepFile(), /*stepFileWorks=*/false);
  ASSERT_NO_THROW(playOnePuzzle(player));
  EXPECT_EQ(process.readToEnd(), "");
  EXPECT_EQ(process.wait(), kExitNotSaved);
  EXPECT_EQ(process.signal(), 0);
  EXPECT_EQ(process.told(), saveFailedLine(std::strerror(EFBIG)));
  EXPECT_EQ(readFile(stepFile()), "tabla veche");
  EXPECT_EQ(listFolder(game()), (Names{"Ana", "WriteEasy.txt"}));
}

// The lowest limit of descriptors under which process `pid` has `count`
// numbers free: beside those it holds, wherever they are.
rlim_t limitLeavingFree(pid_t pid, int count) {
  std::set<int> open;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  int limit = 0;
  for (int free = 0; free < count; ++limit) {
    if (open.count(limit) == 0) ++free;
  }
  return static_cast<rlim_t>(limit);
}

// Under a limit that leaves one descriptor free beside those the game was
// started with (the standard streams', and any its parent left open), four
// where it is started as a shell starts it, every save works and the game
// ends with 0: a save holds one file at a time, and nothing else of the
// game's is open. The limit is set on the running game once it waits, as
// the sanitizers' own first checks need descriptors, and their leak check is
// off: it needs more at the end.
TEST_F(Folder, OneDescriptorFree) {
  Game process(game(), untracedLeaks);
  Player player(process, stepFile());
  ASSERT_NO_THROW(player.signIn("Ana"));
  ASSERT_TRUE(process.waitUntilBlockedIn("read"));
  // The sanitizers' probe of memory needs two more beside the save's.
  const rlim_t limit = limitLeavingFree(process.pid(), kSanitized ? 3 : 1);
  ASSERT_NO_THROW(player.chooseLevel(1));
  ASSERT_TRUE(process.waitUntilBlockedIn("read"));
  const rlimit oneFree{limit, limit};
  ASSERT_EQ(prlimit(process.pid(), RLIMIT_NOFILE, &oneFree, nullptr), 0);
  const auto cell = emptyCells(player.board).front();
  ASSERT_NO_THROW({
    player.add(cell.first, cell.second, startingGrid()[cell.first][cell.second],
               "2");
    player.send("3\n");
    player.expect(shown(player.board) + std::string(texts::kActions));
  }) << process.told();
  process.closeInput();
  EXPECT_EQ(process.wait(), kExitPlayed);
  EXPECT_EQ(process.told(), "");
  EXPECT_EQ(readFile(stepFile()), saved(player.board));
}

// A read-only folder: no player file and no save, the screen as ever, one
// line on standard error, and the status that says the step file is behind.
TEST_F(Folder, ReadOnlyFolder) {
  const std::string reason = makeReadOnly(game());
  if (reason.empty()) GTEST_SKIP() << "no way to make a folder read-only here";
  Game process(game());
  Player player(process, stepFile(), /*stepFileWorks=*/false);
  ASSERT_NO_THROW(playOnePuzzle(player));
  EXPECT_EQ(process.wait(), kExitNotSaved);
  EXPECT_EQ(process.told(), saveFailedLine(reason));
  EXPECT_EQ(listFolder(game()), Names{});
}

// A folder that turns read-only mid-game, writable again, then read-only
// once more: a line at each change, and the status of the last.
TEST_F(Folder, FolderTurnsReadOnlyMidGame) {
  Game process(game());
  Player player(process, stepFile(), /*stepFileWorks=*/false);
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
    player.settle();
  });
  const auto redraw = [&] {
    player.send("3\n");
    player.expect(shown(player.board) + std::string(texts::kActions));
    player.settle();
  };
  const std::string reason = makeReadOnly(game());
  if (reason.empty()) GTEST_SKIP() << "no way to make a folder read-only here";
  ASSERT_NO_THROW(redraw());
  // Told while the game goes on, not held back until its end.
  EXPECT_EQ(process.told(), saveFailedLine(reason));
  makeWritable(game());
  const auto [line, column] = emptyCells(player.board).front();
  ASSERT_NO_THROW({
    player.add(line, column, startingGrid()[line][column], "2");
    player.settle();
  });
  EXPECT_EQ(readFile(stepFile()), saved(player.board));
  ASSERT_EQ(makeReadOnly(game()), reason);
  ASSERT_NO_THROW(player.erase(line, column));
  process.closeInput();
  EXPECT_EQ(process.wait(), kExitNotSaved);
  EXPECT_EQ(process.told(),
            saveFailedLine(reason) + kSavingAgainLine + saveFailedLine(reason));
  // The step file holds the board of the move that was saved.
  player.board[line][column] = startingGrid()[line][column];
  EXPECT_EQ(readFile(stepFile()), saved(player.board));
  EXPECT_EQ(listFolder(game()), (Names{"Ana", "WriteEasy.txt"}));
}

// An append-only folder takes new files but lets none be renamed or
// removed: the first save leaves its temporary file and says so, and no
// later one makes another. Where the folder allows it again by the end of
// the game, the file is removed then.
TEST_F(Folder, AppendOnlyFolderLeavesOneTemporaryFile) {
  for (const bool allowedAtTheEnd : {false, true}) {
    SCOPED_TRACE(allowedAtTheEnd ? "allowed again at the end" : "to the end");
    fs::remove_all(game());
    fs::create_directory(game());
    if (!setFolderFlag(game(), FS_APPEND_FL, true)) {
      GTEST_SKIP() << "chattr +a is refused here: " << std::strerror(errno);
    }
    Game process(game());
    Player player(process, stepFile(), /*stepFileWorks=*/false);
    ASSERT_NO_THROW({
      player.signIn("Ana");
      player.chooseLevel(1);
      for (int move = 0; move < 4; ++move) {
        player.send("3\n");
        player.expect(shown(player.board) + std::string(texts::kActions));
      }
    });
    Names left = listFolder(game());
    ASSERT_EQ(left.size(), 2u) << "one temporary file beside the player's";
    const std::string temporary = left[1];
    EXPECT_EQ(temporary.rfind("WriteEasy.txt.", 0), 0u) << temporary;
    if (!gameIsWindows()) {
      // Wine's process numbers are not Linux's.
      EXPECT_EQ(temporary,
                "WriteEasy.txt." + std::to_string(process.pid()) + ".tmp");
    }
    if (allowedAtTheEnd) setFolderFlag(game(), FS_APPEND_FL, false);
    process.closeInput();
    EXPECT_EQ(process.wait(), kExitNotSaved);
    // Windows words its refusal its own way; the line's form is the same.
    const std::string told = process.told();
    const std::string failed = "Tabla nu a putut fi salvata in WriteEasy.txt: ";
    const std::string kept = "; fisierul temporar " + temporary +
                             " a ramas, fiindca nu a putut fi sters: ";
    const std::string stopped =
        ". Tabla nu se mai salveaza pana la sfarsitul jocului.\n";
    const std::string removed =
        allowedAtTheEnd ? "Fisierul temporar " + temporary +
                              " a fost sters la sfarsitul jocului.\n"
                        : "";
    EXPECT_EQ(told.rfind(failed, 0), 0u) << told;
    EXPECT_NE(told.find(kept), std::string::npos) << told;
    EXPECT_EQ(told.size() - told.find(stopped), stopped.size() + removed.size())
        << told;
    EXPECT_EQ(told.substr(told.size() - removed.size()), removed) << told;
    if (!gameIsWindows()) {
      const std::string refused = std::strerror(EPERM);
      EXPECT_EQ(told, failed + refused + kept + refused + stopped + removed);
    } else {
      // The refused rename in the system's own words, read before any other
      // call could change them; Wine's removal in such a folder reports
      // success and leaves the file, which the game says in its own.
      EXPECT_EQ(told.rfind(failed + "Access denied" + kept, 0), 0u) << told;
    }
    setFolderFlag(game(), FS_APPEND_FL, false);
    EXPECT_EQ(listFolder(game()),
              allowedAtTheEnd ? Names{"Ana"} : (Names{"Ana", temporary}));
  }
}

// What another program leaves under the step file's name as the game ends,
// in `folder`: the game's own, or the other side of a mirror of it.
struct EndRow {
  const char* name;
  std::function<void(const fs::path& folder, const std::string& board)> change;
  // What the game tells where its own file can be read by its name (umask
  // 022, and Windows).
  std::string told;
  bool posixOnly = false;  // a link or a FIFO, which Wine can't show the game
  // Whether the game's own file, changed or not, still stands under the
  // name: where its owner may not read it (umask 0477), it is unread.
  bool ownFile = false;
};

const std::string kBehind =
    "WriteEasy.txt nu mai contine ultima tabla aratata: a fost ";
const std::string kReplaced = kBehind + "inlocuit de altcineva.\n";
const std::string kEither = kBehind + "schimbat sau inlocuit de altcineva.\n";
const std::string kUnreadable = "WriteEasy.txt nu a putut fi citit inapoi: " +
                                std::string(std::strerror(EACCES)) + ".\n";

// Leaves a socket bound at `path`, as a program that listens there does;
// the socket is closed, the name stays.
bool bindSocket(const fs::path& path) {
  const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listening < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) {
    close(listening);
    errno = ENAMETOOLONG;
    return false;
  }
  name.copy(address.sun_path, name.size());
  const bool bound = bind(listening, reinterpret_cast<sockaddr*>(&address),
                          sizeof address) == 0;
  close(listening);
  return bound;
}

// The board with its first 1 made a 9.
std::string otherBoard(std::string board) {
  board[board.find(" 1 ")] = '9';
  return board;
}

// Puts `text` in the step file's place in `folder` as another program
// would: written beside it, then renamed over it.
void replaceWith(const fs::path& folder, const std::string& text,
                 fs::perms perms = fs::perms::owner_read |
                                   fs::perms::owner_write) {
  std::ofstream(folder / "copy", std::ios::binary) << text;
  fs::permissions(folder / "copy", perms);
  fs::rename(folder / "copy", folder / "WriteEasy.txt");
}

// Writes over the board's heading in place: the file keeps its size.
void writeInPlace(const fs::path& path, bool keepTime) {
  ASSERT_TRUE(writeOver(path, "Pas vechi", keepTime)) << std::strerror(errno);
}

const std::vector<EndRow>& endRows() {
  static const std::vector<EndRow> rows = {
      {"nothing changed", [](const fs::path&, const std::string&) {}, "", false,
       true},
      {"a plain copy",
       [](const fs::path& folder, const std::string& board) {
         replaceWith(folder, board);
       },
       ""},
      // Not read, whatever it holds.
      {"a plain copy its owner may not read",
       [](const fs::path& folder, const std::string& board) {
         replaceWith(folder, board, fs::perms::owner_write);
       },
       kUnreadable, true},
      {"another board",
       [](const fs::path& folder, const std::string& board) {
         replaceWith(folder, otherBoard(board));
       },
       kEither},
      {"the board without its last line",
       [](const fs::path& folder, const std::string& board) {
         replaceWith(folder, board.substr(0, board.rfind('\n')));
       },
       kEither},
      {"the board and one byte more",
       [](const fs::path& folder, const std::string& board) {
         replaceWith(folder, board + "\n");
       },
       kEither},
      {"the board written over in place",
       [](const fs::path& folder, const std::string&) {
         writeInPlace(folder / "WriteEasy.txt", false);
       },
       kEither, false, true},
      {"the board written over in place, its time put back",
       [](const fs::path& folder, const std::string&) {
         writeInPlace(folder / "WriteEasy.txt", true);
       },
       kEither, false, true},
      {"the board written over through a hard link",
       [](const fs::path& folder, const std::string&) {
         fs::create_hard_link(folder / "WriteEasy.txt", folder / "link");
         writeInPlace(folder / "link", true);
         fs::remove(folder / "link");
       },
       kEither, false, true},
      {"removed, then another board under the name",
       [](const fs::path& folder, const std::string& board) {
         fs::remove(folder / "WriteEasy.txt");
         std::ofstream(folder / "WriteEasy.txt", std::ios::binary)
             << otherBoard(board);
       },
       kEither},
      {"a link to a copy",
       [](const fs::path& folder, const std::string& board) {
         std::ofstream(folder / "copy", std::ios::binary) << board;
         fs::remove(folder / "WriteEasy.txt");
         fs::create_symlink("copy", folder / "WriteEasy.txt");
       },
       kReplaced, true},
      // A link is not the step file, even one to the file the game saved.
      {"a link to the saved file, moved aside",
       [](const fs::path& folder, const std::string&) {
         fs::rename(folder / "WriteEasy.txt", folder / "aside");
         fs::create_symlink("aside", folder / "WriteEasy.txt");
       },
       kReplaced, true},
      {"a FIFO",
       [](const fs::path& folder, const std::string&) {
         fs::remove(folder / "WriteEasy.txt");
         ASSERT_EQ(mkfifo((folder / "WriteEasy.txt").c_str(), 0600), 0);
       },
       kReplaced, true},
      {"a folder",
       [](const fs::path& folder, const std::string&) {
         fs::remove(folder / "WriteEasy.txt");
         fs::create_directory(folder / "WriteEasy.txt");
       },
       kReplaced},
      // Whose open fails ("No such device or address"): what stands there
      // is looked at, and it is no file.
      {"a socket",
       [](const fs::path& folder, const std::string&) {
         fs::remove(folder / "WriteEasy.txt");
         ASSERT_TRUE(bindSocket(folder / "WriteEasy.txt"))
             << std::strerror(errno);
       },
       kReplaced, true},
      {"nothing",
       [](const fs::path& folder, const std::string&) {
         fs::remove(folder / "WriteEasy.txt");
       },
       kBehind + "sters de altcineva.\n"},
  };
  return rows;
}

// The game plays one move in `game` under `mask`, as a user's game would
// (the Windows game as Wine runs it),
// `row` acts in `otherSide` (the same folder, or what a mirror shows as
// `game`), and the game's input ends: its status and what it tells are
// `told`'s. It never waits at its end.
void expectEnd(const fs::path& game, const fs::path& otherSide, mode_t mask,
               const EndRow& row, const std::string& told) {
  SCOPED_TRACE(::testing::Message()
               << row.name << ", umask " << std::oct << mask);
  for (const fs::path& folder : {game, otherSide}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      fs::remove_all(entry.path());
    }
  }
  Game process(game,
               gameIsWindows() ? std::function<void()>() : asAUsersGame(mask));
  Player player(process, game / "WriteEasy.txt",
                /*stepFileWorks=*/mask == 022);
  ASSERT_NO_THROW({
    playOneMove(player);
    player.settle();
  });
  // Its bytes as the game wrote them, line breaks and all.
  row.change(otherSide, mask == 022 ? readFile(game / "WriteEasy.txt")
                                    : saved(player.board));
  process.closeInput();
  EXPECT_EQ(process.readToEnd(), "");
  EXPECT_EQ(process.wait(), told.empty() ? kExitPlayed : kExitNotSaved);
  EXPECT_FALSE(process.timedOut()) << "the game waited at its end";
  EXPECT_EQ(process.told(), told);
}

// What stands under the step file's name as the game ends decides its
// status: the board it showed last, or a plain copy of it, gives 0; anything
// else 3, with a line that says what the game found. The game reads the file
// by its name, as any reader does, and a link or a FIFO is never read
// through or waited on; it can't tell its own file changed from another put
// in its place. Only the bytes count: a change that keeps the size and puts
// the time back, or one made through another name of the same file, is found
// as surely as any. Where its own file can't be read by its name (a umask of
// 0477), that is said, as any reader of it would find.
TEST_F(Folder, WhatStandsUnderTheStepFileAsTheGameEnds) {
  // The Windows game's files are made as Wine makes them, whatever the umask.
  const std::vector<mode_t> masks = gameIsWindows()
                                        ? std::vector<mode_t>{022}
                                        : std::vector<mode_t>{022, 0477};
  for (const mode_t mask : masks) {
    for (const EndRow& row : endRows()) {
      if (gameIsWindows() && row.posixOnly) continue;
      expectEnd(game(), game(), mask, row,
                mask == 0477 && row.ownFile ? kUnreadable : row.told);
      expectOutsideUntouched();
    }
  }
}

// The descriptors of process `pid` that lead into `folder`.
Names openInto(pid_t pid, const fs::path& folder) {
  Names open;
  const std::string inside = fs::canonical(folder).string() + "/";
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(inside, 0) == 0) open.push_back(target);
  }
  return open;
}

// Gives `folder` a default ACL that takes the owner's read bit from every
// file made in it, whatever the umask: the call setfacl -d -m u::-w-,g::rw-,
// o::rw- makes. Why it can't, or "".
std::string takeReadBitByAcl(const fs::path& folder) {
  // The kernel's form: a version, then (tag, permissions, id) entries for
  // the owner, the group and others.
  const unsigned char acl[] = {2,    0, 0, 0,                          //
                               1,    0, 2, 0, 0xff, 0xff, 0xff, 0xff,  //
                               4,    0, 6, 0, 0xff, 0xff, 0xff, 0xff,  //
                               0x20, 0, 6, 0, 0xff, 0xff, 0xff, 0xff};
  if (setxattr(folder.c_str(), "system.posix_acl_default", acl, sizeof acl,
               0) != 0) {
    return std::strerror(errno);
  }
  return "";
}

// A game waiting at a prompt holds nothing open in its folder, under any
// umask or default ACL. Where new files are made that their owner can't
// read (a umask or a default ACL that takes the owner's read bit), no
// reader of the step file can read it, nor can the game: it ends with 3 and
// says so. As root, the game runs without root's power to read any file, as
// a user's game would.
TEST_F(Folder, NothingOpenWhileTheGameWaitsAndAnUnreadableFileSaysSo) {
  const struct {
    const char* name;
    mode_t mask;
    bool acl;
  } cases[] = {{"umask 022", 022, false},
               {"umask 0477", 0477, false},
               {"umask 0777", 0777, false},
               {"a default ACL that takes the owner's read bit", 022, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game());
    fs::create_directory(game());
    if (c.acl) {
      if (const std::string why = takeReadBitByAcl(game()); !why.empty()) {
        std::cout << "left out here: " << c.name << ", which the folder "
                  << game() << " refuses: " << why << "\n";
        continue;
      }
    }
    const bool readable = c.mask == 022 && !c.acl;
    Game process(game(), asAUsersGame(c.mask));
    Player player(process, stepFile(), /*stepFileWorks=*/readable);
    ASSERT_NO_THROW({
      playOneMove(player);
      player.settle();
    });
    ASSERT_TRUE(process.waitUntilBlockedIn("read"));
    EXPECT_EQ(openInto(process.pid(), game()), Names{});
    process.closeInput();
    EXPECT_EQ(process.wait(), readable ? kExitPlayed : kExitNotSaved);
    EXPECT_EQ(process.told(), readable ? "" : kUnreadable);
    if (!readable) {
      EXPECT_EQ(permissions(stepFile()) & 0400, 0u);
      // Its owner may make it readable again, and so read it here.
      fs::permissions(stepFile(), fs::perms::owner_read);
    }
    EXPECT_EQ(readFile(stepFile()), saved(player.board));
    EXPECT_EQ(listFolder(game()), (Names{"Ana", "WriteEasy.txt"}));
  }
}

// A program that holds a lease on the step file as the game ends, and lets
// go once the kernel tells it another program wants the file, as a file
// server or a sync client does: the game's read, told to try again, waits
// for it, reads the board and ends with 0.
TEST_F(Folder, ALeaseOnTheStepFileIsWaitedFor) {
  Game process(game());
  Player player(process, stepFile());
  ASSERT_NO_THROW({
    playOneMove(player);
    player.settle();
  });
  // The kernel tells the holder with SIGIO, which would end this process.
  const auto before = ::signal(SIGIO, SIG_IGN);
  const int held = open(stepFile().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0) << std::strerror(errno);
  ASSERT_EQ(fcntl(held, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
  process.closeInput();
  // A lease the kernel has asked back reads as the lease it is to become.
  const auto deadline = std::chrono::steady_clock::now() + Game::kPatience;
  while (fcntl(held, F_GETLEASE) == F_WRLCK &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollPause);
  }
  const bool askedBack = fcntl(held, F_GETLEASE) != F_WRLCK;
  EXPECT_EQ(fcntl(held, F_SETLEASE, F_UNLCK), 0) << std::strerror(errno);
  close(held);
  ::signal(SIGIO, before);
  EXPECT_TRUE(askedBack) << "the game never asked for the file";
  EXPECT_EQ(process.wait(), kExitPlayed);
  EXPECT_EQ(process.told(), "");
}

// A program that opens each new temporary file for a moment, as virus
// scanners and indexers on Windows do, beside a Windows game that redraws
// for several seconds: no save is held up or left behind, and the step file
// holds the board.
TEST_F(Folder, ScannerBesideTheWindowsGame) {
  std::vector<std::string> command = gameCommand();
  command.back() =
      (fs::path(command.back()).parent_path() / "sudoku_scanner.exe").string();
  ASSERT_TRUE(fs::exists(command.back())) << command.back();
  GameProcess scanner(game(), command);
  Game process(game());
  Player player(process, stepFile());
  ASSERT_NO_THROW({
    player.signIn("Ana");
    player.chooseLevel(1);
  });
  const auto start = std::chrono::steady_clock::now();
  int redraws = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    ASSERT_NO_THROW({
      player.send("3\n");
      player.expect(shown(player.board) + std::string(texts::kActions));
    });
    ++redraws;
  }
  process.closeInput();
  EXPECT_EQ(process.wait(), 0);
  scanner.closeInput();
  std::cout << "redraws " << redraws << ", scanner saw and opened "
            << scanner.readToEnd();
  scanner.wait();
  EXPECT_EQ(listFolder(game()), (Names{"Ana", "WriteEasy.txt"}));
  EXPECT_EQ(readStepFile(stepFile()), saved(player.board));
}

// Another program holds the step file, sharing nothing, as the Windows game
// ends: for a second or two, which the read-back waits out, and the bytes
// decide; or for longer than it waits, when nothing can vouch for bytes the
// game can't read: 3, and why. One that shares reading and writing, as editors
// and sync clients do, refuses nothing to the read-back, which shares as much:
// the bytes decide.
TEST_F(Folder, StepFileHeldAsTheWindowsGameEnds) {
  const struct {
    int milliseconds;
    bool shared;  // reading and writing
    bool change;  // a byte written over in place, the size kept
  } cases[] = {{200, false, false},  {2000, false, false}, {2000, false, true},
               {8000, false, false}, {2000, true, false},  {2000, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.milliseconds) + " ms" +
                 (c.shared ? ", shared" : "") + (c.change ? ", changed" : ""));
    fs::remove_all(game());
    fs::create_directory(game());
    Game process(game());
    Player player(process, stepFile());
    ASSERT_NO_THROW({
      playOneMove(player);
      player.settle();
    });
    std::vector<std::string> command = gameCommand();
    command.back() =
        (fs::path(command.back()).parent_path() / "sudoku_holder.exe").string();
    command.push_back("WriteEasy.txt");
    command.push_back(std::to_string(c.milliseconds));
    if (c.shared) command.push_back("shared");
    if (c.change) command.push_back("change");
    GameProcess holder(game(), command, {}, /*crlf=*/true);
    ASSERT_EQ(holder.read(5), "held\n") << holder.errors();
    process.closeInput();
    const bool read =
        std::chrono::milliseconds(c.milliseconds) < kReadBackWait || c.shared;
    const bool holds = read && !c.change;
    EXPECT_EQ(process.wait(), holds ? kExitPlayed : kExitNotSaved);
    const std::string told = process.told();
    if (holds) {
      EXPECT_EQ(told, "");
    } else if (read) {
      EXPECT_EQ(told,
                "WriteEasy.txt nu mai contine ultima tabla aratata: a fost "
                "schimbat sau inlocuit de altcineva.\n");
    } else {
      EXPECT_EQ(told.rfind("WriteEasy.txt nu a putut fi citit inapoi: ", 0), 0u)
          << told;
    }
    EXPECT_EQ(holder.wait(), 0);
    if (!c.change) {
      EXPECT_EQ(readStepFile(stepFile()), saved(player.board));
    }
  }
}

// Two games saving at once in `game`: a reader of the step file, seen in
// `watched`, only ever finds a whole board of one of them. Then, taking
// turns, every board each game shows is in the file once that game has
// answered the next reply.
void playTwoGames(const fs::path& game, const fs::path& watched) {
  Game first(game);
  Game second(game);
  Player ana(first, game / "WriteEasy.txt");
  Player bob(second, game / "WriteEasy.txt");
  ASSERT_NO_THROW({
    ana.signIn("Ana");
    ana.chooseLevel(1);
    ana.settle();
    bob.signIn("Bob");
    bob.chooseLevel(3);
    bob.settle();
  });
  const Names boards = {saved(ana.board), saved(bob.board)};

  std::atomic<bool> playing{true};
  std::atomic<int> reads{0};
  std::vector<std::string> strange;
  std::thread reader([&] {
    while (playing) {
      std::this_thread::sleep_for(kPollPause);
      const std::string text = readStepFile(watched / "WriteEasy.txt");
      ++reads;
      if (text != boards[0] && text != boards[1] && strange.size() < 3) {
        strange.push_back(text);
      }
    }
  });
  // Redraws typed ahead, each a save; the two screens are read at once.
  constexpr int kRedraws = 1500;
  const auto redrawn = [](const Player& player) {
    std::string text;
    for (int i = 0; i < kRedraws; ++i) {
      text += shown(player.board) + std::string(texts::kActions);
    }
    return text;
  };
  std::string replies;
  for (int i = 0; i < kRedraws; ++i) replies += "3\n";
  ana.send(replies);
  bob.send(replies);
  std::string anaSaw;
  std::thread anaScreen([&] { anaSaw = first.read(redrawn(ana).size()); });
  const std::string bobSaw = second.read(redrawn(bob).size());
  anaScreen.join();
  playing = false;
  reader.join();
  EXPECT_TRUE(anaSaw == redrawn(ana));
  EXPECT_TRUE(bobSaw == redrawn(bob));
  EXPECT_GT(reads, 0);
  EXPECT_EQ(strange, Names{});
  // Which game's redraw the file holds now is the race's.
  ana.leaveStepFileUnchecked();
  bob.leaveStepFileUnchecked();

  // Each game's turn ends once it has answered a reply after its last
  // board, so that its saves are all made before the other plays. Bob ends
  // after Ana's move has replaced his board: his status says the step file
  // no longer holds what he saw last; Ana's that it holds hers.
  ASSERT_NO_THROW({
    ana.solve(true);
    ana.playAgain(true);
    ana.startPuzzle(1);
    ana.settle();
    bob.solve(true);
    bob.playAgain(true);
    bob.startPuzzle(1);
    bob.settle();
  });
  // A value of her own, which only she has on her board.
  const std::pair<int, int> cell = emptyCells(ana.board).front();
  ASSERT_NO_THROW({
    ana.add(cell.first, cell.second, ana.wrongValue(cell.first, cell.second),
            "2");
    ana.settle();
  });
  second.closeInput();
  EXPECT_EQ(second.wait(), 3);
  ASSERT_NO_THROW({
    ana.erase(cell.first, cell.second);
    ana.solve(false);
    ana.playAgain(false);
  });
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(listFolder(game), (Names{"Ana", "Bob", "WriteEasy.txt"}));
}

TEST_F(Folder, TwoGamesInOneFolder) { playTwoGames(game(), game()); }

// The game's folder on a FUSE mirror of another (bindfs), whose files other
// programs change on the other side, as a file server's own programs, a sync
// client or the same user on another machine do. The mirror keeps a file
// held open while it is replaced or removed aside as ".fuse_hidden<n>": the
// game reads the file by its name, holds nothing open while it waits, and
// says so where it may not read it.
class Mirror : public Folder {
 protected:
  void SetUp() override {
    if (const std::string why = whyNotMounted({"bindfs"}, "bindfs");
        !why.empty()) {
      GTEST_SKIP() << why;
    }
    Folder::SetUp();
    // Without the kernel's caches of names and attributes, which would
    // answer for a second with what stood there before: each row's outcome
    // would depend on how long it took.
    const auto mounted = runCommand(
        "bindfs -o entry_timeout=0,attr_timeout=0,negative_timeout=0 " +
        otherSide().string() + " " + game().string());
    if (mounted.first != 0) {
      GTEST_SKIP() << "bindfs can't mount here: " << mounted.second;
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      const auto unmounted = runCommand("umount " + game().string());
      EXPECT_EQ(unmounted.first, 0) << unmounted.second;
    }
    Folder::TearDown();
  }
  fs::path otherSide() const { return other_.path(); }

 private:
  ScopedTempDir other_;
  bool mounted_ = false;
};

// What another program does on the other side of the mirror as the game
// ends. Where the umask takes the owner's read bit, the game's own file is
// one it may not read, and says so.
TEST_F(Mirror, WhatStandsUnderTheStepFileAsTheGameEnds) {
  for (const mode_t mask : {022, 0477}) {
    for (const EndRow& row : endRows()) {
      expectEnd(game(), otherSide(), mask, row,
                mask == 0477 && row.ownFile ? kUnreadable : row.told);
      EXPECT_EQ(listFolder(otherSide()), listFolder(game()));
    }
  }
}

// Nothing of the game's is open while it waits: the folder it plays in can
// be removed through the mirror, with nothing left aside in it; the game
// then finds its file gone.
TEST_F(Mirror, FolderRemovedThroughTheMirrorWhileTheGameWaits) {
  for (const mode_t mask : {022, 0477}) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << mask);
    const fs::path folder = game() / "joc";
    fs::create_directory(folder);
    Game process(folder, asAUsersGame(mask));
    Player player(process, folder / "WriteEasy.txt",
                  /*stepFileWorks=*/mask == 022);
    ASSERT_NO_THROW({
      playOneMove(player);
      player.settle();
    });
    std::error_code error;
    fs::remove_all(folder, error);
    EXPECT_FALSE(error) << error.message() << ": "
                        << ::testing::PrintToString(listFolder(folder));
    process.closeInput();
    EXPECT_EQ(process.wait(), kExitNotSaved);
    EXPECT_EQ(process.told(), kBehind + "sters de altcineva.\n");
    EXPECT_EQ(listFolder(otherSide()), Names{});
  }
}

// Two games saving at once in the mirror, as in any folder, and nothing
// left aside on the other side. (A reader through the mirror that holds the
// file open as a save renames over it finds the name missing for a moment,
// as the mirror moves the held file aside first: that is the mirror's doing,
// so the reader reads on the other side.)
TEST_F(Mirror, TwoGamesInTheMirror) {
  playTwoGames(game(), otherSide());
  EXPECT_EQ(listFolder(otherSide()), (Names{"Ana", "Bob", "WriteEasy.txt"}));
}

// Interrupt, termination and hang-up at the action menu end the game as
// those signals do, the step file whole; one the game was started with
// ignored (as under nohup) stays ignored.
TEST_F(Folder, Signals) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) +
                   (ignored ? ", ignored at start" : ""));
      fs::remove_all(game());
      fs::create_directory(game());
      Game process(game(),
                   [&] { ::signal(signal, ignored ? SIG_IGN : SIG_DFL); });
      Player player(process, stepFile());
      ASSERT_NO_THROW({
        player.signIn("Ana");
        player.chooseLevel(1);
        player.settle();
      });
      kill(process.pid(), signal);
      if (ignored) {
        ASSERT_NO_THROW({
          player.send("4\n");
          player.expect(std::string(texts::kActionHelp) +
                        std::string(texts::kActions));
        });
        process.closeInput();
        EXPECT_EQ(process.wait(), 0);
      } else {
        EXPECT_EQ(process.wait(), -1);
        EXPECT_EQ(process.signal(), signal);
      }
      EXPECT_EQ(readFile(stepFile()), saved(player.board));
      EXPECT_EQ(listFolder(game()), (Names{"Ana", "WriteEasy.txt"}));
    }
  }
}

// An interrupt, termination or hang-up at random moments while a script
// redraws the board without pause: however the save was caught, no
// temporary file is left and the step file holds the whole board. A Windows
// game under Wine gets the interrupt as Ctrl-C, a console control event,
// and has no other of these signals. The seed is printed; SUDOKU_TEST_SEED
// plays the same moments again.
TEST_F(Folder, SignalledAtRandomMoments) {
  const bool windows = gameIsWindows();
  const std::vector<int> signals =
      windows ? std::vector<int>{SIGINT}
              : std::vector<int>{SIGINT, SIGTERM, SIGHUP};
  // Windows ends a program that Ctrl-C ends with STATUS_CONTROL_C_EXIT,
  // whose last byte Wine gives as the exit status.
  constexpr int kControlCStatus = 0xC000013A & 0xFF;
  // Wine takes a while to start: the moments are drawn after it.
  const auto [earliest, latest] =
      windows ? std::pair{400000, 2000000} : std::pair{2000, 30000};
  const int runs = windows ? 12 : 60;
  const char* given = std::getenv("SUDOKU_TEST_SEED");
  const unsigned seed = given != nullptr
                            ? static_cast<unsigned>(std::stoul(given))
                            : std::random_device{}();
  std::cout << "SUDOKU_TEST_SEED=" << seed << "\n";
  std::mt19937 moments(seed);
  std::string script = "Ana\n1\n1\n";
  for (int i = 0; i < 20000; ++i) script += "3\n";
  std::vector<int> ended(signals.size());
  for (int run = 0; run < runs; ++run) {
    const std::size_t which = static_cast<std::size_t>(run) % signals.size();
    const int signal = signals[which];
    SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(signal) +
                 ", SUDOKU_TEST_SEED=" + std::to_string(seed));
    fs::remove_all(game());
    fs::create_directory(game());
    Game process(game());
    std::thread typist([&] { process.send(script); });
    std::thread screen([&] { process.readToEnd(); });
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(earliest, latest)(moments)));
    kill(process.pid(), signal);
    // A game that lost the signal plays on until the bound, far beyond what
    // a game that heard it needs on a busy machine.
    const int status = process.wait();
    ASSERT_FALSE(process.timedOut())
        << "the game played on after the signal: it was lost";
    typist.join();
    process.closeInput();
    screen.join();
    if (windows ? status == kControlCStatus : process.signal() == signal) {
      ++ended[which];
    } else {
      EXPECT_EQ(status, 0);
    }
    Names others;
    for (const auto& name : listFolder(game())) {
      if (name != "Ana" && name != "WriteEasy.txt") others.push_back(name);
    }
    EXPECT_EQ(others, Names{});
    if (fs::exists(stepFile())) {
      const std::string text = readStepFile(stepFile());
      EXPECT_EQ(text.size(), 9 + kBoardBytes - 1);
      EXPECT_EQ(text.rfind("Pas nou\n\n+-------+", 0), 0u);
    }
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    EXPECT_GT(ended[i], 0) << strsignal(signals[i]);
  }
}

}  // namespace
}  // namespace sudoku::testing
