#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace sudoku::testing {

// A program run in `folder` with its standard input and output on pipes, the
// way a script drives the game. Every read waits a bounded time, so a prompt
// that is never flushed fails a test instead of hanging it.
class GameProcess {
 public:
  // Runs `command` (the program and its arguments).
  GameProcess(const std::filesystem::path& folder,
              const std::vector<std::string>& command);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Types `text` into the game.
  void send(std::string_view text);
  // Ends the game's input, as Ctrl-D or the end of a script does.
  void closeInput();

  // Reads exactly `count` bytes, or fewer if the output ends or the time runs
  // out.
  std::string read(std::size_t count);
  // Reads whatever the game prints until it closes its output.
  std::string readToEnd();
  // Waits for the game to end; its exit status, or -1 if a signal or the
  // time limit ended it. `usage`, if given, receives what the program used.
  int wait(rusage* usage = nullptr);

  static constexpr std::chrono::seconds kPatience{20};

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
};

}  // namespace sudoku::testing
