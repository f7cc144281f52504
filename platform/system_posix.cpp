#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.hpp"
#include "platform/read_loop.hpp"
#include "platform/system.hpp"

namespace sudoku {
namespace {

// O_EXCL creates or fails: it never follows a link, never opens a FIFO or an
// existing file. O_NOFOLLOW and O_NONBLOCK only make that doubly sure.
// Nothing reads through these files: the step file is read by its name.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW |
                             O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file

Failure failureOf(int error) {
  switch (error) {
    case EEXIST:
      return Failure::kExists;
    case ENOENT:
    case ENOTDIR:
      return Failure::kNotFound;
    case ELOOP:  // a link, where O_NOFOLLOW opens none
      return Failure::kNotAFile;
    case EACCES:
    case EPERM:
      return Failure::kDenied;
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

// Whether a save is under way, from the creation of its temporary file until
// it is committed or discarded, and the guarded signal that came meanwhile.
// A signal then waits for the save to end, bounded by its sync, so that the
// file holds the board the screen showed; this costs no system call.
//
// The handler runs on the thread it interrupts, so `volatile sig_atomic_t`
// is all it needs, and every architecture has it: 32-bit ARM before ARMv6
// (Debian's armel) has no lock-free std::atomic the compiler can count on.
volatile std::sig_atomic_t saving = 0;
volatile std::sig_atomic_t pendingSignal = 0;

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
  if (saving) {
    pendingSignal = signal;
    return;
  }
  endBy(signal);
}

// The save has ended, its file renamed or removed (or left): a signal that
// came meanwhile ends the game now.
void saveEnded() {
  saving = 0;
  // Only a deferred signal sets it, and none is deferred from here on.
  if (const int signal = pendingSignal) {
    pendingSignal = 0;
    endBy(signal);
  }
}

// Writes some of `data` to `fd`: a file's, or a standard stream's.
Status writeTo(int fd, std::string_view data, std::size_t& written) {
  const ssize_t done = ::write(fd, data.data(), data.size());
  if (done < 0) return lastError();
  written = static_cast<std::size_t>(done);
  return Status();
}

// Makes `call` again while a signal interrupts it, within the bound; its
// last result, with errno as it left it.
template <typename Call>
auto retried(Call&& call) {
  auto result = call();
  for (int tries = 1; result < 0 && errno == EINTR && tries < kRetriesInARow;
       ++tries) {
    result = call();
  }
  return result;
}

// Reads the regular file open as `fd` whole, if it holds at most `limit`
// bytes.
Status readRegular(int fd, std::size_t limit, std::string& contents) {
  struct stat about {};
  if (retried([&] { return fstat(fd, &about); }) != 0) return lastError();
  if (!S_ISREG(about.st_mode))
    return Status(Failure::kNotAFile, kNotARegularFile);
  return readLoop(
      limit, contents, [&](char* into, std::size_t size, std::size_t& got) {
        const ssize_t done = retried([&] { return ::read(fd, into, size); });
        if (done < 0) return lastError();
        got = static_cast<std::size_t>(done);
        return Status();
      });
}

// Why an open of `path` failed, `opened` as it said, in the words of what
// stands there now: nothing, or something that is not a regular file (a
// socket or a device opens as "No such device or address"), whatever the
// open said.
Status lookedAt(const std::filesystem::path& path, const Status& opened) {
  struct stat about {};
  if (retried([&] { return lstat(path.c_str(), &about); }) != 0) {
    return errno == ENOENT ? lastError() : opened;
  }
  if (!S_ISREG(about.st_mode))
    return Status(Failure::kNotAFile, kNotARegularFile);
  return opened;
}

// The data of `fd` on the disk: fdatasync skips what a later read does not
// need (the times), where the build found it.
int syncData(int fd) {
#if SUDOKU_HAVE_FDATASYNC
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

// The temporary file of a save, which a guarded signal waits for from its
// creation until it is committed or discarded.
class PosixTemporaryFile final : public TemporaryFile {
 public:
  PosixTemporaryFile(FileSystem& files, const std::filesystem::path& path,
                     const std::filesystem::path& target)
      : TemporaryFile(files, path, target) {}

  // Discards a file that neither a commit nor a discard ended.
  ~PosixTemporaryFile() override {
    if (stage_ == kOpen) (void)discard();
    (void)closeFile();
  }

  Status open() {
    saving = 1;
    fd_ = ::open(path().c_str(), kCreateFlags, kNewFileMode);
    if (fd_ < 0) {
      const Status failed = lastError();
      saveEnded();
      return failed;
    }
    stage_ = kOpen;
    return Status();
  }

  Status write(std::string_view data, std::size_t& written) override {
    return writeTo(fd_, data, written);
  }

  Status sync() override { return syncData(fd_) == 0 ? Status() : lastError(); }

  // Closed before the rename: nothing of the game's is then open while the
  // player thinks, and a network file system's write error, which only the
  // close reports, fails the save while the old board still stands.
  Status commit() override {
    if (stage_ != kOpen) return Status(Failure::kOther, std::strerror(EBADF));
    if (Status closed = closeFile(); !closed.ok()) return closed;
    if (::rename(path().c_str(), target().c_str()) != 0) return lastError();
    stage_ = kCommitted;
    saveEnded();
    return Status();
  }

  // Again after a removal that failed; never after a commit or a removal
  // that worked, when the name may be someone else's by now.
  Status discard() override {
    (void)closeFile();
    if (stage_ == kCommitted || stage_ == kRemoved) return Status();
    const bool first = stage_ == kOpen;
    stage_ = kDiscarded;
    const int removed = retried([&] { return ::unlink(path().c_str()); });
    const Status status =
        removed != 0 && errno != ENOENT ? lastError() : Status();
    if (status.ok()) stage_ = kRemoved;
    // Gone, or left: the save has ended either way.
    if (first) saveEnded();
    return status;
  }

 private:
  enum Stage { kNotMade, kOpen, kCommitted, kDiscarded, kRemoved };

  // The descriptor is gone even when close fails: never closed twice.
  Status closeFile() {
    if (fd_ < 0) return Status();
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? Status() : lastError();
  }

  int fd_ = -1;
  // Nothing is removed for a file that open() could not make.
  Stage stage_ = kNotMade;
};

class PosixFileSystem final : public FileSystem {
 public:
  Status createEmpty(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), kCreateFlags, kNewFileMode);
    if (fd < 0) return lastError();
    // The descriptor is gone even when close fails: never closed twice.
    return ::close(fd) == 0 ? Status() : lastError();
  }

  // Non-blocking and not following a link, so that a FIFO or a link planted
  // under the name is refused rather than waited on or read through.
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override {
    const int fd = retried([&] {
      return ::open(path.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    });
    if (fd < 0) return lookedAt(path, lastError());
    Status status = readRegular(fd, limit, contents);
    ::close(fd);
    return status;
  }

  long processNumber() override {
    // Read once: every save would otherwise cost a system call for it.
    static const long number = static_cast<long>(getpid());
    return number;
  }

  std::filesystem::path pathFromName(const std::string& typed) override {
    return std::filesystem::path(typed);
  }

  std::string_view textLineBreak() const override { return "\n"; }
  bool windowsNames() const override { return false; }

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override {
    return openTemporary<PosixTemporaryFile>(*this, path, target, file);
  }
};

}  // namespace

FileSystem& realFileSystem() {
  static PosixFileSystem files;
  return files;
}

namespace os {

bool holdStandardStreams() {
  // Each mode is the one a stream of that number can't be used through.
  constexpr int kModes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  bool held = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is this one: those below are open.
    const int opened =
        retried([&] { return ::open("/dev/null", kModes[fd] | O_NOCTTY); });
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      held = false;
    }
  }
  return held;
}

Stream standardInput() { return STDIN_FILENO; }
Stream standardOutput() { return STDOUT_FILENO; }
Stream standardError() { return STDERR_FILENO; }

void useForInput(Stream) {}
void useForOutput(Stream) {}

Status readSome(Stream stream, char* buffer, std::size_t size,
                std::size_t& got) {
  const ssize_t done = ::read(stream, buffer, size);
  if (done < 0) return lastError();
  got = static_cast<std::size_t>(done);
  return Status();
}

Status writeSome(Stream stream, std::string_view data, std::size_t& written) {
  return writeTo(stream, data, written);
}

Status waitReady(Stream stream, bool forWriting) {
  pollfd ready{stream, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  return retried([&] { return poll(&ready, 1, -1); }) >= 0 ? Status()
                                                           : lastError();
}

bool guardSaves() {
  bool guarded = true;
  // A write past the limit then fails with EFBIG like a full disk.
  if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) guarded = false;
  // A write to a pipe whose reader quit (a pager, head) then fails with
  // EPIPE: the screen's ends the game with the output's status, as on
  // Windows, and standard error's is not fatal, where SIGPIPE would kill the
  // game without a word.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) guarded = false;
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

}  // namespace os
}  // namespace sudoku
