#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku::testing {

// A program run in `folder` with its standard input and output on pipes, the
// way a script drives the game. Every read waits a bounded time, so a prompt
// that is never flushed fails a test instead of hanging it.
class GameProcess {
 public:
  // Runs `command` (the program and its arguments) as a shell would, with
  // SIGPIPE at its default and without the libraries preloaded into the
  // tests. `inChild`, if given, runs in the new process
  // just before the program starts: to set a limit or replace a stream.
  // With `crlf`, the program breaks lines with CR LF, as on Windows: read()
  // gives each CR LF as "\n", and a bare "\n" as kBareLineBreak.
  // Throws std::system_error if the pipes or the process can't be made.
  GameProcess(const std::filesystem::path& folder,
              const std::vector<std::string>& command,
              const std::function<void()>& inChild = {}, bool crlf = false);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Types `text` into the game.
  void send(std::string_view text);
  // Ends the game's input, as Ctrl-D or the end of a script does.
  void closeInput();
  // Stops reading the game, as a pipeline whose reader quit does.
  void closeOutput();

  // Reads exactly `count` bytes, or fewer if the output ends or the time runs
  // out (kPatience, unless set otherwise).
  std::string read(std::size_t count);
  // How long a read waits: longer for a program that starts slowly, as a
  // traced Windows program does.
  void setPatience(std::chrono::seconds patience) { patience_ = patience; }
  // Reads whatever the game prints until it closes its output.
  std::string readToEnd();
  // What the program wrote on its standard error so far.
  std::string errors() const;
  // Waits for the game to end; its exit status, or -1 if a signal or the
  // time limit ended it (then killed). `usage`, if given, receives what the
  // program used.
  int wait(rusage* usage = nullptr,
           std::chrono::milliseconds patience = kPatience);
  // Waits until the program is blocked in the kernel at a function whose
  // name holds `where` ("poll" for a wait for a stream), as /proc shows it:
  // a state to wait for that holds however busy the machine is. False if the
  // program ended first or the time (kPatience) ran out.
  bool waitUntilBlockedIn(std::string_view where);
  // After wait(): whether the time limit ended the program.
  bool timedOut() const { return timedOut_; }
  // After wait(): the signal that ended the program, or 0 if none did.
  int signal() const { return signal_; }
  // Whether the program left a core dump behind.
  bool dumpedCore() const { return core_; }

  pid_t pid() const { return pid_; }
  bool crlf() const { return crlf_; }

  static constexpr std::chrono::seconds kPatience{20};

 private:
  pid_t pid_ = -1;
  std::FILE* errors_ = nullptr;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
  int signal_ = 0;
  bool core_ = false;
  bool timedOut_ = false;
  bool crlf_ = false;
  bool pendingCr_ = false;  // a CR read, its LF not yet
  std::chrono::seconds patience_ = kPatience;
};

}  // namespace sudoku::testing
