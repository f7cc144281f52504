#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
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
#include "platform/read_loop.hpp"
#include "platform/system.hpp"

namespace sudoku {
namespace {

// Ctrl-Z then Enter ends input at a Windows console.
constexpr char kConsoleEnd = '\x1a';
// The most one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

Failure failureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Failure::kExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Failure::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Failure::kDenied;
    default:
      return Failure::kOther;
  }
}

// Owns a handle and closes it, unchecked, when it goes.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE)
      : handle_(handle) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes the handle now, if there is one.
  void reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// `wide` as UTF-8, the form every text of the game takes.
std::string toUtf8(const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), size, nullptr,
                      nullptr);
  return text;
}

// The system's words for `error`: in the language of the system first, so
// that a player reads them in theirs, then in English, then as a number.
std::string wordsFor(DWORD error) {
  for (const DWORD language :
       {DWORD{0}, DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}) {
    wchar_t words[512] = {};
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, language, words, static_cast<DWORD>(std::size(words)), nullptr);
    std::string reason = toUtf8(words, static_cast<int>(length));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
      reason.pop_back();
    }
    if (!reason.empty()) return reason;
  }
  return "error " + std::to_string(error);
}

// The failure `error`, in the system's own words.
Status failureFrom(DWORD error) {
  return Status(failureOf(error), wordsFor(error));
}

// The failure of the call that just failed, read before anything else can
// change it.
Status lastError() { return failureFrom(GetLastError()); }

// The failure of the C runtime call that just set errno.
Status lastRuntimeError() {
  const int error = errno;
  return Status(error == EINTR ? Failure::kInterrupted : Failure::kOther,
                std::strerror(error));
}

// A save, from the creation of its temporary file until that file is
// renamed or removed: a console interrupt waits for it to end, so that it
// never leaves the file behind.
SRWLOCK saving = SRWLOCK_INIT;

// How long a replace refused because another program holds a file (a
// virus scanner, an indexer, a viewer) is tried again, and how often.
constexpr ULONGLONG kRetryMilliseconds = 300;
constexpr DWORD kRetryPause = 10;

// What one try of a call that another program's hold may refuse says: done,
// worth trying again, or refused for good.
enum class Tried { kDone, kHeld, kRefused };

// Tries `once` again while it says kHeld, for up to kRetryMilliseconds;
// what its last try said.
template <typename Once>
Tried triedForAMoment(Once&& once) {
  const ULONGLONG deadline = GetTickCount64() + kRetryMilliseconds;
  for (;;) {
    const Tried tried = once();
    if (tried != Tried::kHeld || GetTickCount64() >= deadline) return tried;
    Sleep(kRetryPause);
  }
}

bool heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// Names typed or piped in are UTF-8; bytes that are not name no file.
std::wstring fromUtf8(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                         text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size,
                          wide.data(), length) != length) {
    return {};
  }
  return wide;
}

// Writes some of `data` to `file`, at most what one WriteFile call takes.
Status writeTo(HANDLE file, std::string_view data, std::size_t& written) {
  DWORD done = 0;
  const DWORD chunk = static_cast<DWORD>(std::min(data.size(), kLargestCall));
  if (!WriteFile(file, data.data(), chunk, &done, nullptr)) return lastError();
  written = done;
  return Status();
}

// What a look for a name in its folder found: nothing, something (even a
// file pending deletion), or no answer.
enum class Listing { kGone, kListed, kUnknown };

Listing listing(const std::filesystem::path& path, DWORD& error) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return Listing::kListed;
  }
  error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
             ? Listing::kGone
             : Listing::kUnknown;
}

// Whether `file` is a regular file on a disk: not a folder, a link, a
// device or a pipe.
Status checkRegular(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(file, &about)) return lastError();
  if (GetFileType(file) != FILE_TYPE_DISK ||
      (about.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return Status(Failure::kNotAFile, kNotARegularFile);
  }
  return Status();
}

// Why an open of `path` failed, `opened` as it said, in the words of what
// stands there now: nothing, or something that is not a regular file,
// whatever the open said.
Status lookedAt(const std::filesystem::path& path, const Status& opened) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? failureFrom(error)
               : opened;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                     FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Status(Failure::kNotAFile, kNotARegularFile);
  }
  return opened;
}

// Whether a folder, or a file marked read-only, stands under `path`: causes
// of a refused replace that waiting does not clear.
bool refusesForGood(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
             0;
}

// The temporary file of a save. It shares nothing but its deletion, and its
// handle is held until the file is renamed or removed: no scanner can open it
// meanwhile, and its removal can't be refused by one. The save lock is held
// as long, so that a console interrupt waits for the save to end.
class WindowsTemporaryFile final : public TemporaryFile {
 public:
  WindowsTemporaryFile(FileSystem& files, const std::filesystem::path& path,
                       const std::filesystem::path& target)
      : TemporaryFile(files, path, target) {}

  // Discards a file that neither a commit nor a discard ended.
  ~WindowsTemporaryFile() override {
    if (file_.valid()) (void)discard();
  }

  Status open() {
    AcquireSRWLockExclusive(&saving);
    file_ = ScopedHandle(CreateFileW(
        path().c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file_.valid()) return Status();
    const DWORD error = GetLastError();
    ReleaseSRWLockExclusive(&saving);
    // A file pending deletion refuses access, though its name is taken as
    // surely as by any other file: the next name is tried.
    DWORD ignored = 0;
    if (error == ERROR_ACCESS_DENIED &&
        listing(path(), ignored) == Listing::kListed) {
      return Status(Failure::kExists, wordsFor(error));
    }
    return failureFrom(error);
  }

  Status write(std::string_view data, std::size_t& written) override {
    return writeTo(file_.get(), data, written);
  }

  Status sync() override {
    return FlushFileBuffers(file_.get()) ? Status() : lastError();
  }

  // MoveFileEx replaces an existing file in one step, where std::rename
  // does not; the held handle allows it, as it shares deletion. Another
  // program holding the target open makes it fail: that is tried again for a
  // moment, as a scanner lets go soon, but not a folder or a read-only file,
  // which nobody lets go of. Nothing is kept open after it.
  Status commit() override {
    // Renamed or removed, the name may be another program's by now.
    if (gone_ || !file_.valid()) return failureFrom(ERROR_INVALID_HANDLE);
    DWORD error = ERROR_SUCCESS;
    const Tried moved = triedForAMoment([&] {
      if (MoveFileExW(path().c_str(), target().c_str(),
                      MOVEFILE_REPLACE_EXISTING)) {
        return Tried::kDone;
      }
      // The reason, before another call can change it.
      error = GetLastError();
      return heldByAnother(error) && !refusesForGood(target())
                 ? Tried::kHeld
                 : Tried::kRefused;
    });
    if (moved != Tried::kDone) return failureFrom(error);
    release();
    gone_ = true;
    return Status();
  }

  // Again after a removal that failed; never after a commit or a removal
  // that worked, when the name may be someone else's by now.
  Status discard() override {
    if (gone_) return Status();
    Status status = remove();
    gone_ = status.ok();
    return status;
  }

 private:
  // Marked for deletion while still held, so that no scanner can open it in
  // between, then let go of. Only a name that is gone counts as removed: in
  // a folder that forbids deletion the mark is accepted and the file stays,
  // and another program's handle keeps a marked name until it lets go,
  // which is waited for as a commit waits for a holder.
  Status remove() {
    const bool marked = DeleteFileW(path().c_str()) != 0;
    const DWORD refusal = marked ? ERROR_SUCCESS : GetLastError();
    release();
    DWORD lookup = ERROR_SUCCESS;
    Listing found = listing(path(), lookup);
    if (marked && found == Listing::kListed) {
      (void)triedForAMoment([&] {
        found = listing(path(), lookup);
        return found == Listing::kListed ? Tried::kHeld : Tried::kDone;
      });
    }
    if (marked && found == Listing::kListed) {
      // Marked but still there, as where the folder forbids deletion: asked
      // again, now unheld, for the system's reason.
      if (!DeleteFileW(path().c_str())) return lastError();
      found = listing(path(), lookup);
      if (found == Listing::kListed) {
        return Status(Failure::kOther, kNotRemoved);
      }
    }
    if (found == Listing::kUnknown) return failureFrom(lookup);
    if (found == Listing::kListed) return failureFrom(refusal);
    return Status();
  }

  // Lets go of the file and of the save lock.
  void release() {
    if (!file_.valid()) return;
    file_.reset();
    ReleaseSRWLockExclusive(&saving);
  }

  ScopedHandle file_;
  // Renamed or removed: the name is ours no more.
  bool gone_ = false;
};

class WindowsFileSystem final : public FileSystem {
 public:
  // CREATE_NEW creates or fails: never an existing file, folder, link or
  // device. The reparse-point flag keeps a link from being followed.
  Status createEmpty(const std::filesystem::path& path) override {
    const ScopedHandle created(CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return created.valid() ? Status() : lastError();
  }

  // Shared with every other use, and not following a link; a folder, a
  // device, a pipe or a link is opened as itself, to be refused by its type.
  // A file another program holds sharing nothing is "try again", at once:
  // the end's read waits for it (see readBack).
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override {
    const ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                        FILE_FLAG_BACKUP_SEMANTICS,
                    nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return Status(Failure::kTryAgain, wordsFor(error));
      }
      return lookedAt(path, failureFrom(error));
    }
    if (Status status = checkRegular(file.get()); !status.ok()) return status;
    return readLoop(
        limit, contents, [&](char* into, std::size_t size, std::size_t& got) {
          DWORD done = 0;
          if (!ReadFile(file.get(), into,
                        static_cast<DWORD>(std::min(size, kLargestCall)), &done,
                        nullptr)) {
            return lastError();
          }
          got = done;
          return Status();
        });
  }

  long processNumber() override {
    static const long number = static_cast<long>(_getpid());
    return number;
  }

  // Replies reach the game as UTF-8, from a console and a pipe alike.
  std::filesystem::path pathFromName(const std::string& typed) override {
    const std::wstring wide = fromUtf8(typed);
    if (wide.empty()) return {};
    return std::filesystem::path(wide);
  }

  std::string_view textLineBreak() const override { return "\r\n"; }
  bool windowsNames() const override { return true; }

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override {
    return openTemporary<WindowsTemporaryFile>(*this, path, target, file);
  }
};

// A console interrupt, break or close waits for a save in progress to end,
// then ends the game as Windows would have.
BOOL WINAPI onConsoleControl(DWORD) {
  AcquireSRWLockExclusive(&saving);
  ExitProcess(STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// Reads a line typed at a real console as UTF-16, whatever its code page,
// and hands it on as UTF-8. A surrogate pair cut by the buffer's end waits
// for its second half.
Status readConsole(HANDLE console, char* buffer, std::size_t size,
                   std::size_t& got) {
  static wchar_t pending = 0;
  // Each UTF-16 unit takes at most three bytes in UTF-8.
  wchar_t wide[1024];
  const DWORD room =
      static_cast<DWORD>(std::min<std::size_t>(std::size(wide) - 1, size / 3));
  DWORD read = 0;
  wchar_t* start = wide;
  if (pending != 0) *start++ = pending;
  if (!ReadConsoleW(console, start, room - (pending != 0 ? 1 : 0), &read,
                    nullptr)) {
    return lastError();
  }
  read += pending != 0 ? 1 : 0;
  pending = 0;
  got = 0;
  if (read == 0) return Status();
  // Ctrl-Z typed first on a line ends input at a console.
  if (wide[0] == static_cast<wchar_t>(kConsoleEnd)) return Status();
  if (wide[read - 1] >= 0xD800 && wide[read - 1] <= 0xDBFF) {
    pending = wide[--read];
  }
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(read), buffer,
                          static_cast<int>(size), nullptr, nullptr);
  if (length <= 0 && read > 0) return lastError();
  got = static_cast<std::size_t>(length);
  return Status();
}

}  // namespace

FileSystem& realFileSystem() {
  static WindowsFileSystem files;
  return files;
}

namespace os {

bool holdStandardStreams() { return true; }

Stream standardInput() { return 0; }
Stream standardOutput() { return 1; }
Stream standardError() { return 2; }

// Raw bytes: the reader takes CR LF as a line break itself, and a Ctrl-Z in
// piped data stays data, as on Linux. _setmode fails only for a descriptor
// that is not open, and then every read or write of it fails too and is
// handled as any failed stream is, so its result adds nothing here.
void useForInput(Stream stream) {
  static_cast<void>(_setmode(stream, _O_BINARY));
}

// Text mode: the C runtime writes each line break as CR LF.
void useForOutput(Stream stream) {
  static_cast<void>(_setmode(stream, _O_TEXT));
}

Status readSome(Stream stream, char* buffer, std::size_t size,
                std::size_t& got) {
  const int fd = stream;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    return readConsole(handle, buffer, size, got);
  }
  const int done = _read(fd, buffer, static_cast<unsigned>(size));
  if (done < 0) return lastRuntimeError();
  // Piped bytes are data, a Ctrl-Z among them too.
  got = static_cast<std::size_t>(done);
  return Status();
}

Status writeSome(Stream stream, std::string_view data, std::size_t& written) {
  const int done =
      _write(stream, data.data(), static_cast<unsigned>(data.size()));
  if (done < 0) return lastRuntimeError();
  written = static_cast<std::size_t>(done);
  return Status();
}

Status waitReady(Stream, bool) { return Status(); }

bool guardSaves() { return SetConsoleCtrlHandler(onConsoleControl, TRUE); }

}  // namespace os
}  // namespace sudoku
