#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.hpp"
#include "platform/system.hpp"

namespace sudoku {
namespace {

// O_EXCL creates or fails: it never follows a link, never opens a FIFO or an
// existing file. O_NOFOLLOW and O_NONBLOCK only make that doubly sure. Open
// for reading too, so that the saved file can be read back through its
// descriptor whatever its mode.
constexpr int kCreateFlags =
    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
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
    case EMFILE:
    case ENFILE:
      return Failure::kNoDescriptors;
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

// What a signal handler may find a save doing: nothing (kIdle); a call that
// makes, renames or removes the temporary file under way, when the handler
// can't know whether the name is ours, so it leaves the signal for the save
// to act on after the call returns (kChanging; this costs no system call);
// or the name ours, which the handler removes (kOurs).
//
// The handler runs on the thread it interrupts, so `volatile sig_atomic_t`
// is all it needs, and every architecture has it: 32-bit ARM before ARMv6
// (Debian's armel) has no lock-free std::atomic the compiler can count on.
// The path is written only while the state is kChanging, when the handler
// does not read it, and volatile accesses keep their order, so the handler
// never sees it half written.
enum SaveState : int { kIdle, kChanging, kOurs };
volatile std::sig_atomic_t state = kIdle;
volatile std::sig_atomic_t pendingSignal = 0;
const char* volatile temporaryPath = nullptr;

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
  if (state == kChanging) {
    pendingSignal = signal;
    return;
  }
  if (state == kOurs) unlink(temporaryPath);
  endBy(signal);
}

// Defers the guarded signals while one call changes whether the temporary
// file exists.
void deferSignals() { state = kChanging; }

// Ends the deferral in state `now`, then acts on a signal that came
// meanwhile. Keeps errno for the caller.
void resumeSignals(SaveState now) {
  const int saved = errno;
  state = now;
  // Only a deferred signal sets it, and none is deferred from here on.
  if (const int signal = pendingSignal) {
    pendingSignal = 0;
    onSignal(signal);
  }
  errno = saved;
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

// Reads the regular file open as `fd` whole from its start, if it holds at
// most `limit` bytes: one byte past it is asked for, to tell a file that
// holds more. pread leaves the descriptor's place alone.
Status readRegular(int fd, std::size_t limit, std::string& contents) {
  struct stat about {};
  if (retried([&] { return fstat(fd, &about); }) != 0) return lastError();
  if (!S_ISREG(about.st_mode)) {
    return Status(Failure::kNotAFile, "nu este un fisier obisnuit");
  }
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t done = retried([&] {
      return ::pread(fd, bytes.data() + got, bytes.size() - got,
                     static_cast<off_t>(got));
    });
    if (done < 0) return lastError();
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  if (got > limit) {
    return Status(Failure::kTooLarge, "este mai mare decat se astepta");
  }
  bytes.resize(got);
  contents = std::move(bytes);
  return Status();
}

// The file the last save made, held open: while it is, no other file can
// get its number.
class PosixSavedFile final : public SavedFile {
 public:
  PosixSavedFile(int fd, std::filesystem::path target)
      : fd_(fd), target_(std::move(target)) {}
  // Closed once a newer save has replaced it, or at the end: what it held is
  // on the disk already, so a failed close loses nothing.
  ~PosixSavedFile() override { ::close(fd_); }
  PosixSavedFile(const PosixSavedFile&) = delete;
  PosixSavedFile& operator=(const PosixSavedFile&) = delete;

  Status standsUnder(bool& same) override {
    struct stat mine {};
    struct stat there {};
    if (retried([&] { return fstat(fd_, &mine); }) != 0) return lastError();
    if (retried([&] { return lstat(target_.c_str(), &there); }) != 0) {
      return lastError();
    }
    same = there.st_dev == mine.st_dev && there.st_ino == mine.st_ino;
    return Status();
  }

  Status read(std::size_t limit, std::string& contents) override {
    return readRegular(fd_, limit, contents);
  }

 private:
  int fd_;
  std::filesystem::path target_;
};

// The data of `fd` on the disk: fdatasync skips what a later read does not
// need (the times), where the build found it.
int syncData(int fd) {
#if SUDOKU_HAVE_FDATASYNC
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

// The local kernel file systems, by the type fstatfs gives, where a file's
// number names that file as long as it is held: one a name leads to has the
// same number exactly when it is that file. Not FUSE, whose mirrors number
// names, nor the network file systems, whose numbers the server gives.
constexpr unsigned long kIdentifyingTypes[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // F2FS
    0x3153464A,  // JFS
    0x52654973,  // ReiserFS
    0xCA451A4E,  // bcachefs
    0x2FC12FC1,  // ZFS
};

// The temporary file of a save, watched by the signal handler from its
// creation until it is committed or discarded.
class PosixTemporaryFile final : public TemporaryFile {
 public:
  PosixTemporaryFile(FileSystem& files, const std::filesystem::path& path,
                     const std::filesystem::path& target)
      : TemporaryFile(files, path, target) {}

  // Discards a file that neither a commit nor a discard ended, and closes a
  // committed one that was not kept.
  ~PosixTemporaryFile() override {
    if (stage_ == kOpen) (void)discard();
    (void)closeFile();
  }

  // The handler reads the name while the file may exist: it points into
  // this object, which outlives that.
  Status open() {
    deferSignals();
    temporaryPath = path().c_str();
    fd_ = ::open(path().c_str(), kCreateFlags, kNewFileMode);
    resumeSignals(fd_ < 0 ? kIdle : kOurs);
    if (fd_ < 0) return lastError();
    stage_ = kOpen;
    return Status();
  }

  Status write(std::string_view data, std::size_t& written) override {
    return writeTo(fd_, data, written);
  }

  Status sync() override { return syncData(fd_) == 0 ? Status() : lastError(); }

  bool identifiesFiles() override {
    struct statfs about {};
    if (fd_ < 0 || retried([&] { return fstatfs(fd_, &about); }) != 0) {
      return false;
    }
    const auto type = static_cast<unsigned long>(about.f_type);
    return std::find(std::begin(kIdentifyingTypes), std::end(kIdentifyingTypes),
                     type) != std::end(kIdentifyingTypes);
  }

  // Closed before the rename unless it is to be kept: nothing of the
  // game's is then open while the player thinks, and a network file
  // system's write error, which only the close reports, fails the save
  // while the old board still stands.
  Status commit(bool keepOpen) override {
    if (stage_ != kOpen) return Status(Failure::kOther, std::strerror(EBADF));
    if (!keepOpen) {
      if (Status closed = closeFile(); !closed.ok()) return closed;
    }
    deferSignals();
    const bool done = ::rename(path().c_str(), target().c_str()) == 0;
    // Still ours after a failed rename: watched until it is discarded.
    resumeSignals(done ? kIdle : kOurs);
    if (!done) return lastError();
    stage_ = kCommitted;
    return Status();
  }

  // Above the standard streams' numbers: a game started with one of them
  // closed would otherwise write that stream's lines into the step file.
  std::unique_ptr<SavedFile> keep() override {
    if (stage_ != kCommitted || fd_ < 0) return nullptr;
    int fd = fd_;
    fd_ = -1;
    if (fd <= STDERR_FILENO) {
      const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      ::close(fd);
      if (moved < 0) return nullptr;
      fd = moved;
    }
    return std::make_unique<PosixSavedFile>(fd, target());
  }

  // Again after a removal that failed; never after a commit or a removal
  // that worked, when the name may be someone else's by now.
  Status discard() override {
    (void)closeFile();
    if (stage_ == kCommitted || stage_ == kRemoved) return Status();
    stage_ = kDiscarded;
    deferSignals();
    const int removed = retried([&] { return ::unlink(path().c_str()); });
    // Gone, or left: no longer watched either way, as a signal now could
    // not remove it either.
    resumeSignals(kIdle);
    if (removed != 0 && errno != ENOENT) return lastError();
    stage_ = kRemoved;
    return Status();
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
    if (fd < 0) return lastError();
    Status status = readRegular(fd, limit, contents);
    ::close(fd);
    return status;
  }

  // The umask can't be read without being set: it is set back at once.
  bool newFilesReadable() override {
    const mode_t mask = umask(0);
    umask(mask);
    return (kNewFileMode & ~mask & S_IRUSR) != 0;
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
    auto made = std::make_unique<PosixTemporaryFile>(*this, path, target);
    if (Status status = made->open(); !status.ok()) return status;
    file = std::move(made);
    return Status();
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
