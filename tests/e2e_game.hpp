#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/process.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {

// The game the tests play: the one built beside them, or the command in
// SUDOKU_GAME, its words separated by "|" (a Windows build under Wine).
inline std::vector<std::string> gameCommand() {
  const char* command = std::getenv("SUDOKU_GAME");
  if (command == nullptr || *command == '\0') return {SUDOKU_BINARY};
  std::vector<std::string> words;
  std::string word;
  for (const char* c = command;; ++c) {
    if (*c == '|' || *c == '\0') {
      words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

// Whether the game played is a Windows program (its command ends in ".exe"):
// CR LF line breaks and Windows' rules for names.
inline bool gameIsWindows() {
  const std::string program = gameCommand().back();
  return program.size() > 4 &&
         program.compare(program.size() - 4, 4, ".exe") == 0;
}

// The Linux game run under strace, as the same process (strace -D), so that
// its process number, and with it its first temporary name, is the one a
// test knows. `options` are strace's own, for a shell: what to trace and to
// inject, and on which paths (-P); "$(pwd -P)" is the game's folder and "$$"
// the game's process number there. Nothing is traced to a file. With
// `asAUser`, the game runs without root's power to read any file, as under
// asAUsersGame, dropped by setpriv as it starts the game: dropped earlier,
// strace could not reach a game built in a folder only root may search, as
// a package build's is. A user's game is one already: Debian 13's setpriv
// refuses a user the change of a bounding set.
inline std::vector<std::string> tracedGame(const std::string& options,
                                           bool asAUser = false) {
  const std::string drop =
      asAUser && geteuid() == 0
          ? "setpriv --bounding-set -dac_override,-dac_read_search "
          : "";
  return {"sh", "-c",
          "exec strace -D -qq -o /dev/null " + options + " " + drop + "\"$0\"",
          gameCommand().front()};
}

// Run in the game's process before it starts: `mask` as its umask, and,
// under root, without root's power to read any file, as a user's game.
inline std::function<void()> asAUsersGame(mode_t mask) {
  return [mask] {
    umask(mask);
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
  };
}

// Whether the game is built with the sanitizers, whose own checks need
// descriptors beside the game's: UBSan's check of an object's type probes
// memory through a pipe.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// What a traced game needs in its process: a leak check does not work under
// a tracer, and the sanitizers' build would end the game with it.
inline void untracedLeaks() { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); }

// How long a test that watches the step file rests between two reads, so
// that it does not take a core from the game it watches.
inline constexpr std::chrono::microseconds kPollPause{200};

// The step file's text, its line breaks read as "\n".
inline std::string readStepFile(const std::filesystem::path& path) {
  return fromText(readFile(path), gameIsWindows());
}

// The game in `folder`, with output checked byte for byte.
class Game : public GameProcess {
 public:
  explicit Game(const std::filesystem::path& folder,
                const std::function<void()>& inChild = {})
      : GameProcess(folder, gameCommand(), inChild, gameIsWindows()) {}

  // What the game told on standard error, its line breaks read as "\n".
  std::string told() const { return fromText(errors(), crlf()); }

  // Reads as many bytes as `expected` holds and compares them.
  ::testing::AssertionResult expect(std::string_view expected) {
    const std::string got = read(expected.size());
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected\n[" << expected << "]\ngot\n[" << got << "]";
  }
};

}  // namespace sudoku::testing
