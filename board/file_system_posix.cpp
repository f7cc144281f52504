#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "board/file_system.hpp"

namespace sudoku {
namespace {

// O_EXCL creates or fails: it never follows a link, never opens a FIFO or an
// existing file. O_NOFOLLOW and O_NONBLOCK only make that doubly sure.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW |
                             O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
// Names tried for the temporary file before a save gives up.
constexpr int kNameAttempts = 16;

// What a signal handler may find the save doing. While the temporary file's
// existence is changing (open, rename, unlink) the handler can't know whether
// the name is ours, so it leaves the signal for the save to act on after the
// call returns; this costs no system call.
enum SaveState : int { kIdle, kChanging, kWritten };
std::atomic<int> state{kIdle};
std::atomic<int> pendingSignal{0};
std::atomic<const char*> temporaryPath{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: ends the process as `signal` does by default.
void endBy(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

extern "C" void onSignal(int signal) {
  if (state.load() == kChanging) {
    pendingSignal.store(signal);
    return;
  }
  if (state.load() == kWritten) unlink(temporaryPath.load());
  endBy(signal);
}

// Leaves the changing state for `next`, then acts on a signal that came
// meanwhile. Keeps errno for the caller.
void settle(SaveState next) {
  const int saved = errno;
  state.store(next);
  if (const int signal = pendingSignal.exchange(0)) onSignal(signal);
  errno = saved;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool createNewFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), kCreateFlags, kNewFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::filesystem::path pathFromConsole(const std::string& typed) {
  return std::filesystem::path(typed);
}

long processNumber() { return static_cast<long>(getpid()); }

bool replaceFile(const std::filesystem::path& target, std::string_view text) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temporary = temporaryName(target, attempt);
    temporaryPath.store(temporary.c_str());
    state.store(kChanging);
    const int fd = ::open(temporary.c_str(), kCreateFlags, kNewFileMode);
    settle(fd < 0 ? kIdle : kWritten);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool saved = writeAll(fd, text);
    saved = ::close(fd) == 0 && saved;
    state.store(kChanging);
    saved = saved && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!saved) ::unlink(temporary.c_str());
    settle(kIdle);
    return saved;
  }
  return false;
}

void guardSaves() {
  // A write past the limit then fails with EFBIG like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction guard {};
  guard.sa_handler = onSignal;
  guard.sa_flags = SA_RESTART;
  sigemptyset(&guard.sa_mask);
  for (const int each : kGuardedSignals) sigaddset(&guard.sa_mask, each);
  for (const int each : kGuardedSignals) {
    struct sigaction before {};
    if (sigaction(each, nullptr, &before) != 0) continue;
    if (before.sa_handler == SIG_IGN) continue;  // as under nohup
    sigaction(each, &guard, nullptr);
  }
}

}  // namespace sudoku
