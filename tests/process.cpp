#include "tests/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

GameProcess::GameProcess(const std::filesystem::path& folder,
                         const std::vector<std::string>& command,
                         const std::function<void()>& inChild, bool crlf)
    : crlf_(crlf) {
  std::vector<char*> argv;
  for (const auto& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // A game that ends before reading all we typed must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  int toGame[2];
  int fromGame[2];
  if (pipe(toGame) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  if (pipe(fromGame) != 0) {
    const int error = errno;
    close(toGame[0]);
    close(toGame[1]);
    throw std::system_error(error, std::generic_category(), "pipe");
  }
  // Standard error goes to a file of its own, which never fills up and
  // blocks the program as a pipe that nobody reads would.
  errors_ = std::tmpfile();
  if (errors_ == nullptr) {
    throw std::system_error(errno, std::generic_category(), "tmpfile");
  }
  fcntl(fileno(errors_), F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ < 0) {
    const int error = errno;
    for (const int end : {toGame[0], toGame[1], fromGame[0], fromGame[1]}) {
      close(end);
    }
    throw std::system_error(error, std::generic_category(), "fork");
  }
  if (pid_ == 0) {
    dup2(toGame[0], STDIN_FILENO);
    dup2(fromGame[1], STDOUT_FILENO);
    dup2(fileno(errors_), STDERR_FILENO);
    close(toGame[0]);
    close(toGame[1]);
    close(fromGame[0]);
    close(fromGame[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    // Libraries preloaded into the tests (faketime, in a reproducibility
    // build) are not the program's: one that opens a file at start would
    // take the number of a standard stream a test closed.
    unsetenv("LD_PRELOAD");
    if (inChild) inChild();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(toGame[0]);
  close(fromGame[1]);
  input_ = toGame[1];
  output_ = fromGame[0];
  fcntl(input_, F_SETFD, FD_CLOEXEC);
  fcntl(output_, F_SETFD, FD_CLOEXEC);
}

GameProcess::~GameProcess() {
  closeInput();
  closeOutput();
  if (pid_ > 0 && status_ == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (errors_ != nullptr) std::fclose(errors_);
}

std::string GameProcess::errors() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fileno(errors_), buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

void GameProcess::send(std::string_view text) {
  while (!text.empty() && input_ >= 0) {
    const ssize_t written = ::write(input_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the game has gone; what it read is tested
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void GameProcess::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void GameProcess::closeOutput() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

std::string GameProcess::read(std::size_t count) {
  std::string text;
  const auto deadline = Clock::now() + patience_;
  char buffer[4096];
  while (text.size() < count && output_ >= 0) {
    pollfd ready{output_, POLLIN, 0};
    const int polled = poll(&ready, 1, remainingMs(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    // Each CR LF is one character read, so no more raw bytes are taken than
    // characters are still wanted.
    const ssize_t got =
        ::read(output_, buffer, std::min(sizeof buffer, count - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!crlf_) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // A CR at the end of a read waits for the byte after it.
    std::string raw = pendingCr_ ? "\r" : "";
    raw.append(buffer, static_cast<std::size_t>(got));
    pendingCr_ = raw.back() == '\r';
    if (pendingCr_) raw.pop_back();
    text += fromText(raw, true);
  }
  return text;
}

std::string GameProcess::readToEnd() {
  std::string text;
  for (std::string more = read(65536); !more.empty(); more = read(65536)) {
    text += more;
  }
  return text;
}

bool GameProcess::waitUntilBlockedIn(std::string_view where) {
  const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
  const auto deadline = Clock::now() + patience_;
  while (remainingMs(deadline) > 0) {
    std::ifstream file(wchan);
    std::string function;
    if (!std::getline(file, function)) return false;  // the program is gone
    if (function.find(where) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

int GameProcess::wait(rusage* usage, std::chrono::milliseconds patience) {
  if (status_ != -1 || pid_ <= 0) return status_ >= 0 ? status_ : -1;
  const auto deadline = Clock::now() + patience;
  int raw = 0;
  for (;;) {
    const pid_t done = wait4(pid_, &raw, WNOHANG, usage);
    if (done == pid_) break;
    if (done < 0 || remainingMs(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      status_ = -2;
      timedOut_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
  signal_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  core_ = WIFSIGNALED(raw) && WCOREDUMP(raw);
  return status_ >= 0 ? status_ : -1;
}

}  // namespace sudoku::testing
