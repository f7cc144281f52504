#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.hpp"
#include "platform/system.hpp"

namespace sudoku {
namespace {

// O_EXCL creates or fails: it never follows a link, never opens a FIFO or an
// existing file. O_NOFOLLOW and O_NONBLOCK only make that doubly sure.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW |
                             O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file

Failure failureOf(int error) {
  switch (error) {
    case EEXIST:
      return Failure::kExists;
    case EINTR:
      return Failure::kInterrupted;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return Failure::kTryAgain;
    default:
      return Failure::kOther;
  }
}

// The failure of the call that just set errno.
Status lastError() {
  const int error = errno;
  return Status(failureOf(error), std::strerror(error));
}

// What a signal handler may find a save doing. While the temporary file's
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
// The status a shell gives a process that a signal ended.
constexpr int kSignalStatusBase = 128;

// Async-signal-safe: ends the process as `signal` does by default. Where
// the default does not end it (process 1 of a container, whose signals the
// kernel drops), it ends with the status a shell would report.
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
  _exit(kSignalStatusBase + signal);
}

extern "C" void onSignal(int signal) {
  if (state.load() == kChanging) {
    pendingSignal.store(signal);
    return;
  }
  if (state.load() == kWritten) unlink(temporaryPath.load());
  endBy(signal);
}

// Marks the temporary file's existence as changing, around one call.
void changing() { state.store(kChanging); }

// Leaves the changing state for `next`, then acts on a signal that came
// meanwhile. Keeps errno for the caller.
void settle(SaveState next) {
  const int saved = errno;
  state.store(next);
  if (const int signal = pendingSignal.exchange(0)) onSignal(signal);
  errno = saved;
}

// Writes some of `data` to `fd`: a file's, or a standard stream's.
Status writeTo(int fd, std::string_view data, std::size_t& written) {
  const ssize_t done = ::write(fd, data.data(), data.size());
  if (done < 0) return lastError();
  written = static_cast<std::size_t>(done);
  return Status();
}

// The data of `fd` on the disk: fdatasync skips what a later read does not
// need (the times), where the system has it.
int syncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

// The temporary file of a save, watched by the signal handler from its
// creation until it is renamed or removed.
class PosixTemporaryFile : public TemporaryFile {
 public:
  PosixTemporaryFile(FileSystem& files, const std::filesystem::path& path,
                     const std::filesystem::path& target)
      : TemporaryFile(files, path, target) {}

  ~PosixTemporaryFile() override {
    if (fd_ >= 0 || exists_) (void)discard();
  }

  // The handler reads the name while the file may exist: it points into
  // this object, which outlives that.
  Status open() {
    temporaryPath.store(path().c_str());
    changing();
    fd_ = ::open(path().c_str(), kCreateFlags, kNewFileMode);
    settle(fd_ < 0 ? kIdle : kWritten);
    if (fd_ < 0) return lastError();
    exists_ = true;
    return Status();
  }

  Status write(std::string_view data, std::size_t& written) override {
    return writeTo(fd_, data, written);
  }

  Status sync() override { return syncData(fd_) == 0 ? Status() : lastError(); }

  Status commit() override {
    if (Status closed = closeFile(); !closed.ok()) return closed;
    changing();
    const bool done = ::rename(path().c_str(), target().c_str()) == 0;
    settle(done ? kIdle : kWritten);
    if (!done) return lastError();
    exists_ = false;
    return Status();
  }

  Status discard() override {
    (void)closeFile();
    if (!exists_) return Status();
    changing();
    const bool done = ::unlink(path().c_str()) == 0;
    // A file that could not be removed is no longer watched: a signal now
    // could not remove it either. It may still be removed later.
    settle(kIdle);
    if (!done) return lastError();
    exists_ = false;
    return Status();
  }

 private:
  // The descriptor is gone even when close fails: never closed twice.
  Status closeFile() {
    if (fd_ < 0) return Status();
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? Status() : lastError();
  }

  int fd_ = -1;
  bool exists_ = false;
};

class PosixFileSystem : public FileSystem {
 public:
  Status createNew(const std::filesystem::path& path, Handle& file) override {
    const int fd = ::open(path.c_str(), kCreateFlags, kNewFileMode);
    if (fd < 0) return lastError();
    file = fd;
    return Status();
  }

  Status close(Handle file) override {
    // The descriptor is gone even when close fails: never closed twice.
    return ::close(static_cast<int>(file)) == 0 ? Status() : lastError();
  }

  // Non-blocking and not following a link, so that a FIFO or a link planted
  // under the name is refused rather than waited on or read through.
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK |
                                            O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return lastError();
    Status status = readRegular(fd, limit, contents);
    ::close(fd);
    return status;
  }

  long processNumber() override {
    // Read once: every save would otherwise cost a system call for it.
    static const long number = static_cast<long>(getpid());
    return number;
  }

  std::filesystem::path pathFromConsole(const std::string& typed) override {
    return std::filesystem::path(typed);
  }

  std::string_view textLineBreak() const override { return "\n"; }
  bool windowsNames() const override { return false; }

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override {
    auto made = std::make_unique<PosixTemporaryFile>(*this, path, target);
    if (Status status = made->open(); !status.ok()) return status;
    file = std::move(made);
    return Status();
  }

 private:
  static Status readRegular(int fd, std::size_t limit, std::string& contents) {
    struct stat about {};
    if (fstat(fd, &about) != 0) return lastError();
    if (!S_ISREG(about.st_mode)) {
      return Status(Failure::kOther, "not a regular file");
    }
    contents.assign(limit + 1, '\0');
    std::size_t got = 0;
    for (int interruptions = 0; got < contents.size();) {
      const ssize_t done =
          ::read(fd, contents.data() + got, contents.size() - got);
      if (done < 0 && errno == EINTR &&
          ++interruptions < kInterruptionsInARow) {
        continue;
      }
      if (done < 0) return lastError();
      if (done == 0) break;
      got += static_cast<std::size_t>(done);
      interruptions = 0;
    }
    if (got > limit) return Status(Failure::kOther, "larger than expected");
    contents.resize(got);
    return Status();
  }
};

}  // namespace

FileSystem& realFileSystem() {
  static PosixFileSystem files;
  return files;
}

namespace system {

Handle standardInput() { return STDIN_FILENO; }
Handle standardOutput() { return STDOUT_FILENO; }
Handle standardError() { return STDERR_FILENO; }

void useForInput(Handle) {}
void useForOutput(Handle) {}

Status readSome(Handle stream, char* buffer, std::size_t size,
                std::size_t& got) {
  const ssize_t done = ::read(static_cast<int>(stream), buffer, size);
  if (done < 0) return lastError();
  got = static_cast<std::size_t>(done);
  return Status();
}

Status writeSome(Handle stream, std::string_view data, std::size_t& written) {
  return writeTo(static_cast<int>(stream), data, written);
}

Status waitReady(Handle stream, bool forWriting) {
  pollfd ready{static_cast<int>(stream),
               static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  for (;;) {
    if (poll(&ready, 1, -1) >= 0) return Status();
    if (errno != EINTR) return lastError();
  }
}

bool guardSaves() {
  bool guarded = true;
  // A write past the limit then fails with EFBIG like a full disk.
  if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) guarded = false;
  struct sigaction guard {};
  guard.sa_handler = onSignal;
  guard.sa_flags = SA_RESTART;
  sigemptyset(&guard.sa_mask);
  for (const int each : kGuardedSignals) sigaddset(&guard.sa_mask, each);
  for (const int each : kGuardedSignals) {
    struct sigaction before {};
    if (sigaction(each, nullptr, &before) != 0) {
      guarded = false;
      continue;
    }
    if (before.sa_handler == SIG_IGN) continue;  // as under nohup
    if (sigaction(each, &guard, nullptr) != 0) guarded = false;
  }
  return guarded;
}

}  // namespace system
}  // namespace sudoku
