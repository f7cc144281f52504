// Plays a game of 20 puzzles on the built game over pipes, the way a player
// does, and reports what each reply costs: system calls against the floor
// (one read and one write a reply, five file calls a board: open, write,
// sync, close and rename), CPU time, the time to the first prompt and the
// peak memory; the median time of one save on the disk of the working
// folder, where the sync is the save's real cost; and the time from a reply
// to its board on the screen, for a redraw, a move and an erase, with the
// sync as it is and, where strace is there, with each sync made 200 ms
// slower, as a memory card or a network home folder makes it.
//
//   sudoku_bench path/to/sudoku

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "tests/player.hpp"
#include "tests/process.hpp"
#include "tests/test_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using sudoku::testing::GameProcess;
using sudoku::testing::Player;
using sudoku::testing::ScopedTempDir;

constexpr int kPuzzles = 20;
constexpr int kStartRuns = 21;

struct Played {
  int replies = 0;
  int boards = 0;
  rusage usage{};
};

// Level 1, then a replay after each puzzle, each puzzle with a wrong value
// checked and erased and a refused erase on the way.
Played playGame(const std::vector<std::string>& command) {
  ScopedTempDir folder;
  GameProcess game(folder.path(), command);
  Player player(game, folder.path() / "WriteEasy.txt");
  player.signIn();
  player.chooseLevel(1);
  for (int puzzle = 1; puzzle <= kPuzzles; ++puzzle) {
    player.solve(true);
    player.playAgain(puzzle < kPuzzles);
    if (puzzle < kPuzzles) player.startPuzzle(puzzle);
  }
  Played played{player.replies, player.boards, {}};
  if (game.wait(&played.usage) != 0) throw std::runtime_error("game failed");
  return played;
}

// Milliseconds from starting the game to its sign-in prompt, the median of
// several starts.
double startToPrompt(const std::string& binary) {
  std::vector<double> times;
  for (int run = 0; run < kStartRuns; ++run) {
    ScopedTempDir folder;
    const auto start = std::chrono::steady_clock::now();
    GameProcess game(folder.path(), {binary});
    Player player(game, folder.path() / "WriteEasy.txt");
    player.expect(sudoku::testing::texts::kSignIn);
    times.push_back(std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start)
                        .count());
    game.closeInput();
    game.wait();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (fs::exists(fs::path(folder) / program)) return true;
  }
  return false;
}

// The calls column of the total line of `strace -c`.
long totalCalls(const fs::path& summary) {
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
    if (row.size() >= 5 && row.back() == "total") return std::stol(row[3]);
  }
  throw std::runtime_error("no total in " + summary.string());
}

// Calls past start-up: the whole game's calls less those of a run that ends
// at the sign-in prompt, whose prompt write and end-of-input read are the
// game's first reply.
long callsPastStartUp(const std::string& binary) {
  ScopedTempDir traces;
  const auto trace = [&](const char* name) {
    return std::vector<std::string>{
        "strace", "-c", "-f", "-o", (traces.path() / name).string(), binary};
  };
  playGame(trace("game"));
  {
    ScopedTempDir folder;
    GameProcess game(folder.path(), trace("start"));
    game.closeInput();
    game.readToEnd();
    game.wait();
  }
  return totalCalls(traces.path() / "game") -
         totalCalls(traces.path() / "start") + 2;
}

// The median time of one save of a board, in a folder made in the working
// folder: on its disk, not in a temporary file system in memory.
double saveTime() {
  constexpr int kSaves = 51;
  const fs::path folder =
      fs::current_path() / (".sudoku_bench." + std::to_string(getpid()));
  fs::create_directory(folder);
  const std::string board = sudoku::testing::saved(sudoku::startingGrid());
  std::vector<double> times;
  for (int save = 0; save < kSaves; ++save) {
    const auto start = std::chrono::steady_clock::now();
    const sudoku::SaveResult saved = sudoku::replaceFile(
        sudoku::realFileSystem(), folder / "WriteEasy.txt", board);
    times.push_back(std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start)
                        .count());
    if (!saved.status.ok()) {
      fs::remove_all(folder);
      throw std::runtime_error("a save failed: " + saved.status.reason());
    }
  }
  fs::remove_all(folder);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// How long strace makes each sync of the delayed runs, in microseconds.
constexpr int kSyncDelayMicroseconds = 200000;
constexpr int kTimedReplies = 5;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median milliseconds from a reply to the last byte of its board on the
// screen, for a redraw, a move and an erase, five of each, the game run as
// `command`. Each reply is typed once the screen before it was read and the
// game waits for the reply, as a player reads first: a save's sync then
// delays nothing the player waits for.
struct ToBoard {
  double redraw;
  double move;
  double erase;
};
ToBoard replyToBoard(const std::vector<std::string>& command) {
  using namespace sudoku::testing::texts;
  ScopedTempDir folder;
  GameProcess game(folder.path(), command);
  Player player(game, folder.path() / "WriteEasy.txt");
  player.signIn();
  player.chooseLevel(1);
  const auto timed = [&](const std::string& reply) {
    if (!game.waitUntilBlockedIn("read")) {
      throw std::runtime_error("the game never waited for a reply");
    }
    const auto start = std::chrono::steady_clock::now();
    game.send(reply);
    if (game.read(sudoku::testing::kBoardBytes).size() !=
        sudoku::testing::kBoardBytes) {
      throw std::runtime_error("no board after " + reply);
    }
    const double time = millisecondsSince(start);
    if (game.read(kActions.size()) != kActions) {
      throw std::runtime_error("no menu after the board");
    }
    return time;
  };
  std::vector<double> redraws;
  std::vector<double> moves;
  std::vector<double> erases;
  for (int i = 0; i < kTimedReplies; ++i) redraws.push_back(timed("3\n"));
  const auto cells = sudoku::testing::emptyCells(player.board);
  int spaceFree = static_cast<int>(cells.size());
  for (int i = 0; i < kTimedReplies; ++i, --spaceFree) {
    const auto [line, column] = cells[static_cast<std::size_t>(i)];
    player.send("1\n");
    player.expect(kAddPrompt);
    player.send(std::to_string(line + 1) + " " + std::to_string(column + 1) +
                " " + std::to_string(sudoku::startingGrid()[line][column]) +
                "\n");
    player.expect(sudoku::testing::texts::freeAndOffer(spaceFree, 3));
    moves.push_back(timed("2\n"));
  }
  for (int i = 0; i < kTimedReplies; ++i) {
    const auto [line, column] = cells[static_cast<std::size_t>(i)];
    player.send("2\n");
    player.expect(kErasePrompt);
    erases.push_back(timed(std::to_string(line + 1) + " " +
                           std::to_string(column + 1) + "\n"));
  }
  game.closeInput();
  game.wait();
  return {median(redraws), median(moves), median(erases)};
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) +
         static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sudoku_bench path/to/sudoku\n";
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]).string();
  try {
    const Played played = playGame({binary});
    const long floor = 2L * played.replies + 5L * played.boards;
    const double cpu =
        seconds(played.usage.ru_utime) + seconds(played.usage.ru_stime);
    std::printf("puzzles                 %d\n", kPuzzles);
    std::printf("replies                 %d\n", played.replies);
    std::printf("printouts               %d\n", played.boards);
    if (onPath("strace")) {
      const long calls = callsPastStartUp(binary);
      std::printf("system calls            %ld, floor %ld, ratio %.3f\n", calls,
                  floor,
                  static_cast<double>(calls) / static_cast<double>(floor));
    } else {
      std::printf("system calls            not counted: no strace\n");
    }
    std::printf("CPU per reply           %.2f us\n",
                cpu * 1e6 / played.replies);
    std::printf("start to sign-in prompt %.2f ms (median of %d)\n",
                startToPrompt(binary), kStartRuns);
    std::printf("peak memory             %.2f MiB\n",
                static_cast<double>(played.usage.ru_maxrss) / 1024.0);
    std::printf("one save, synced        %.2f ms (median, on the disk of %s)\n",
                saveTime(), fs::current_path().c_str());
    const ToBoard asItIs = replyToBoard({binary});
    std::optional<ToBoard> delayed;
    if (onPath("strace")) {
      const std::string delay = "fdatasync,fsync:delay_exit=" +
                                std::to_string(kSyncDelayMicroseconds);
      // As the same process (-D), whose waits /proc shows.
      delayed = replyToBoard({"sh", "-c",
                              "exec strace -D -qq -o /dev/null -e "
                              "trace=fdatasync,fsync -e inject=" +
                                  delay + " \"$0\"",
                              binary});
    }
    std::printf("reply to its board      sync as it is   each sync +%d ms\n",
                kSyncDelayMicroseconds / 1000);
    const auto row = [&](const char* kind, double ToBoard::*time) {
      std::printf("  %-21s %8.2f ms", kind, asItIs.*time);
      if (delayed) {
        std::printf("   %8.2f ms\n", (*delayed).*time);
      } else {
        std::printf("   not run: no strace\n");
      }
    };
    row("a redraw", &ToBoard::redraw);
    row("a move", &ToBoard::move);
    row("an erase", &ToBoard::erase);
  } catch (const std::exception& error) {
    std::cerr << "sudoku_bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
