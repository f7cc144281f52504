// The game at a real terminal, here a pseudo-terminal: one Ctrl-D at the
// start of a line ends the Linux game at any prompt. The Windows game at a
// real console, which Wine gives a program that runs on a terminal: Romanian
// names typed there reach the file system as typed, whatever the console's
// code page, and Ctrl-Z then Enter ends the game, at its first prompt too.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_game.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program on a pseudo-terminal, in `folder`.
class Terminal {
 public:
  Terminal(const fs::path& folder, const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& word : command) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    // Wide enough that no reply wraps.
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // The terminal's own suspend key would take Ctrl-Z before the game.
      termios modes{};
      tcgetattr(STDIN_FILENO, &modes);
      modes.c_cc[VSUSP] = _POSIX_VDISABLE;
      tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      // Wine reads the terminal's characters in the locale's charset.
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("LD_PRELOAD");
      if (chdir(folder.c_str()) != 0) _exit(127);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }

  // Types `keys` a moment after the last prompt showed: keys typed the
  // instant a prompt shows are echoed by Wine's console but never reach the
  // game's read (seen with Debian 12's Wine).
  void typeToWine(const std::string& keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    type(keys);
  }
  // Types `keys`; the terminal holds them until the game reads.
  void type(const std::string& keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  // Reads the screen until `text` shows, or the time runs out.
  bool waitFor(const std::string& text) {
    const auto deadline = Clock::now() + GameProcess::kPatience;
    while (screen_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || !readSome(deadline)) return false;
    }
    return true;
  }

  // Reads to the end and waits for the program; its exit status, or -1.
  int wait() {
    const auto deadline = Clock::now() + GameProcess::kPatience;
    while (readSome(deadline)) {
    }
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  const std::string& screen() const { return screen_; }

 private:
  bool readSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;  // the terminal closed with the program
    screen_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string screen_;
};

// The name holds every Romanian letter with a mark, in both cases, and s
// and t in both their forms: with a comma below (the right one) and with a
// cedilla (the one older keyboards type).
const std::string kRomanianName =
    "Ioan\u0103 \u0102\u00ee\u00ce\u00e2\u00c2 \u0218tefan \u0219\u021b\u021a "
    "\u015eerban \u015f\u0163\u0162";

TEST(WindowsConsole, RomanianNamesAtEveryCodePage) {
  std::vector<std::string> command = gameCommand();
  // cmd's chcp sets the console's code page, then cmd starts the game by
  // its Windows name on Wine's drive Z:, the root of the file system.
  std::string windowsName = "Z:" + fs::absolute(command.back()).string();
  for (char& c : windowsName) {
    if (c == '/') c = '\\';
  }
  command.pop_back();
  for (const int codePage : {437, 852, 1250, 65001}) {
    SCOPED_TRACE("code page " + std::to_string(codePage));
    ScopedTempDir folder;
    std::vector<std::string> line = command;
    line.insert(line.end(), {"cmd", "/c",
                             "chcp " + std::to_string(codePage) + " >nul & " +
                                 windowsName});
    Terminal terminal(folder.path(), line);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("Doar scrie-ti numele!")) << terminal.screen();
    terminal.typeToWine(kRomanianName + "\r");
    ASSERT_TRUE(terminal.waitFor("< 2 > pentru mai multe informatii..."))
        << terminal.screen();
    // Ctrl-Z then Enter ends input at a Windows console.
    terminal.typeToWine("\x1a\r");
    EXPECT_EQ(terminal.wait(), 0) << terminal.screen();
    EXPECT_EQ(listFolder(folder.path()),
              std::vector<std::string>{kRomanianName});
  }
}

// The first read of input looks for a byte-order mark: an end of input
// found there is the end, as at any other prompt.
TEST(WindowsConsole, CtrlZAtTheFirstPromptEndsTheGame) {
  ScopedTempDir folder;
  Terminal terminal(folder.path(), gameCommand());
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor("Doar scrie-ti numele!")) << terminal.screen();
  terminal.typeToWine("\x1a\r");
  EXPECT_EQ(terminal.wait(), 0) << terminal.screen();
  EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{});
}

// One Ctrl-D at the start of a line, which a terminal gives the game as one
// read of nothing, ends the game at once wherever it waits: nothing typed
// after it is read, so no player file is made of the next line. The game
// ends with 0, the step file holding the last board shown, if any.
TEST(Terminal, OneCtrlDEndsTheGameAtAnyPrompt) {
  const struct {
    const char* where;
    std::string typed;   // before the Ctrl-D
    std::string prompt;  // shown last before it
    std::vector<std::string> files;
  } cases[] = {
      {"the name prompt", "", "Doar scrie-ti numele!", {}},
      {"the main menu", "Ana\n", "< 2 > pentru mai multe informatii...",
       {"Ana"}},
      {"the add dialogue", "Ana\n1\n1\n1\n",
       "linie , coloana si valoare \r\n",
       {"Ana", "WriteEasy.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ScopedTempDir folder;
    Terminal terminal(folder.path(), gameCommand());
    ASSERT_TRUE(terminal.started());
    terminal.type(c.typed);
    ASSERT_TRUE(terminal.waitFor(c.prompt)) << terminal.screen();
    // A line typed after it would be a name, a reply, a player file.
    terminal.type("\x04" "Bob\n");
    EXPECT_EQ(terminal.wait(), 0) << terminal.screen();
    EXPECT_EQ(listFolder(folder.path()), c.files);
  }
}

}  // namespace
}  // namespace sudoku::testing
