#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.hpp"
#include "platform/system.hpp"

namespace sudoku {
namespace {

// Ctrl-Z then Enter ends input at a Windows console.
constexpr char kConsoleEnd = '\x1a';
// The most one WriteFile call is asked to write.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

HANDLE toWindows(Handle file) { return reinterpret_cast<HANDLE>(file); }

Failure failureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Failure::kExists;
    default:
      return Failure::kOther;
  }
}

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
  const DWORD chunk = static_cast<DWORD>(std::min(data.size(), kLargestWrite));
  if (!WriteFile(file, data.data(), chunk, &done, nullptr)) return lastError();
  written = done;
  return Status();
}

// Whether anything, even a file pending deletion, is listed under `path`.
bool listed(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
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
class WindowsTemporaryFile : public TemporaryFile {
 public:
  WindowsTemporaryFile(FileSystem& files, const std::filesystem::path& path,
                       const std::filesystem::path& target)
      : TemporaryFile(files, path, target) {}

  ~WindowsTemporaryFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) (void)discard();
  }

  Status open() {
    AcquireSRWLockExclusive(&saving);
    handle_ = CreateFileW(
        path().c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) return Status();
    const DWORD error = GetLastError();
    ReleaseSRWLockExclusive(&saving);
    // A file pending deletion refuses access, though its name is taken as
    // surely as by any other file: the next name is tried.
    if (error == ERROR_ACCESS_DENIED && listed(path())) {
      return Status(Failure::kExists, wordsFor(error));
    }
    return failureFrom(error);
  }

  Status write(std::string_view data, std::size_t& written) override {
    return writeTo(handle_, data, written);
  }

  Status sync() override {
    return FlushFileBuffers(handle_) ? Status() : lastError();
  }

  // MoveFileEx replaces an existing file in one step, where std::rename
  // does not; the held handle allows it, as it shares deletion. Another
  // program holding the target open makes it fail: that is tried again for a
  // moment, as a scanner lets go soon, but not a folder or a read-only file,
  // which nobody lets go of.
  Status commit() override {
    const ULONGLONG deadline = GetTickCount64() + kRetryMilliseconds;
    while (!MoveFileExW(path().c_str(), target().c_str(),
                        MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = GetLastError();
      if (!heldByAnother(error) || refusesForGood(target()) ||
          GetTickCount64() >= deadline) {
        return failureFrom(error);
      }
      Sleep(kRetryPause);
    }
    release();
    return Status();
  }

  // Marked for deletion while still held, so that no scanner can open it in
  // between, then let go of. Only a name that is gone counts as removed: in
  // a folder that forbids deletion the mark is accepted and the file stays.
  Status discard() override {
    const bool marked = DeleteFileW(path().c_str()) != 0;
    const DWORD error = marked ? ERROR_SUCCESS : GetLastError();
    release();
    if (!listed(path())) return Status();
    if (!marked) return failureFrom(error);
    // Marked but still there, as where the folder forbids deletion: asked
    // again, now unheld, for the system's reason.
    if (!DeleteFileW(path().c_str())) return lastError();
    if (!listed(path())) return Status();
    return Status(Failure::kOther, "sistemul nu l-a sters");
  }

 private:
  void release() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&saving);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class WindowsFileSystem : public FileSystem {
 public:
  // CREATE_NEW creates or fails: never an existing file, folder, link or
  // device. The reparse-point flag keeps a link from being followed.
  Status createNew(const std::filesystem::path& path, Handle& file) override {
    const HANDLE created = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE) return lastError();
    file = reinterpret_cast<Handle>(created);
    return Status();
  }

  Status close(Handle file) override {
    return CloseHandle(toWindows(file)) ? Status() : lastError();
  }

  // Shared with every other use, and not following a link; a folder can't be
  // opened so, and a device is refused by its type.
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override {
    const HANDLE file = CreateFileW(
        path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    Status status;
    if (GetFileType(file) != FILE_TYPE_DISK) {
      status = Status(Failure::kOther, "not a regular file");
    } else {
      contents.assign(limit + 1, '\0');
      std::size_t got = 0;
      DWORD done = 0;
      while (got < contents.size() &&
             ReadFile(file, contents.data() + got,
                      static_cast<DWORD>(contents.size() - got), &done,
                      nullptr) &&
             done > 0) {
        got += done;
      }
      if (got > limit) status = Status(Failure::kOther, "larger than expected");
      contents.resize(got);
    }
    CloseHandle(file);
    return status;
  }

  long processNumber() override {
    static const long number = static_cast<long>(_getpid());
    return number;
  }

  // Replies reach the game as UTF-8, from a console and a pipe alike.
  std::filesystem::path pathFromConsole(const std::string& typed) override {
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
    auto made = std::make_unique<WindowsTemporaryFile>(*this, path, target);
    if (Status status = made->open(); !status.ok()) return status;
    file = std::move(made);
    return Status();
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

namespace system {

Handle standardInput() { return 0; }
Handle standardOutput() { return 1; }
Handle standardError() { return 2; }

// Raw bytes: the reader takes CR LF as a line break itself, and a Ctrl-Z in
// piped data stays data, as on Linux.
void useForInput(Handle stream) {
  _setmode(static_cast<int>(stream), _O_BINARY);
}

// Text mode: the C runtime writes each line break as CR LF.
void useForOutput(Handle stream) {
  _setmode(static_cast<int>(stream), _O_TEXT);
}

Status readSome(Handle stream, char* buffer, std::size_t size,
                std::size_t& got) {
  const int fd = static_cast<int>(stream);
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

Status writeSome(Handle stream, std::string_view data, std::size_t& written) {
  const int done = _write(static_cast<int>(stream), data.data(),
                          static_cast<unsigned>(data.size()));
  if (done < 0) return lastRuntimeError();
  written = static_cast<std::size_t>(done);
  return Status();
}

Status waitReady(Handle, bool) { return Status(); }

bool guardSaves() { return SetConsoleCtrlHandler(onConsoleControl, TRUE); }

}  // namespace system
}  // namespace sudoku
