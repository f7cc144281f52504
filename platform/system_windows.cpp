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

// The failure of the call that just failed, in the system's own words.
Status lastError() {
  const DWORD error = GetLastError();
  char words[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                     words, sizeof words, nullptr);
  std::string reason(words, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "error " + std::to_string(error);
  return Status(failureOf(error), reason);
}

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

class WindowsFileSystem : public FileSystem {
 public:
  // CREATE_NEW creates or fails: never an existing file, folder, link or
  // device. The reparse-point flag keeps a link from being followed. A
  // temporary file shares nothing but its deletion, and its handle is held
  // until the file is renamed or removed: no scanner can open it meanwhile,
  // and its removal can't be refused.
  Status createNew(const std::filesystem::path& path, bool temporary,
                   Handle& file) override {
    if (temporary) AcquireSRWLockExclusive(&saving);
    const HANDLE created = CreateFileW(
        path.c_str(), GENERIC_WRITE, temporary ? FILE_SHARE_DELETE : 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      Status status = lastError();
      if (temporary) ReleaseSRWLockExclusive(&saving);
      return status;
    }
    if (temporary) {
      held_ = created;
      heldPath_ = path;
    }
    file = reinterpret_cast<Handle>(created);
    return Status();
  }

  Status write(Handle file, std::string_view data,
               std::size_t& written) override {
    DWORD done = 0;
    const DWORD chunk =
        static_cast<DWORD>(std::min(data.size(), kLargestWrite));
    if (!WriteFile(toWindows(file), data.data(), chunk, &done, nullptr)) {
      return lastError();
    }
    written = done;
    return Status();
  }

  // The temporary file is only flushed here, so that a lost write shows now;
  // its handle stays held until the file is renamed or removed.
  Status close(Handle file) override {
    if (toWindows(file) == held_) {
      return FlushFileBuffers(held_) ? Status() : lastError();
    }
    return CloseHandle(toWindows(file)) ? Status() : lastError();
  }

  // MoveFileEx replaces an existing file in one step, where std::rename
  // does not. Another program holding the target open makes it fail: that
  // is tried again for a moment, as a scanner lets go soon.
  Status rename(const std::filesystem::path& from,
                const std::filesystem::path& to) override {
    const ULONGLONG deadline = GetTickCount64() + kRetryMilliseconds;
    Status status;
    while (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = GetLastError();
      status = lastError();
      // A folder in the way denies access too, but nobody lets go of it.
      const DWORD target = GetFileAttributesW(to.c_str());
      const bool folder = target != INVALID_FILE_ATTRIBUTES &&
                          (target & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!heldByAnother(error) || folder || GetTickCount64() >= deadline) {
        break;
      }
      Sleep(kRetryPause);
      status = Status();
    }
    if (status.ok() && isHeld(from)) release();
    return status;
  }

  // A held temporary file is marked for deletion by name, which its sharing
  // allows, and goes when the game lets go of it.
  Status remove(const std::filesystem::path& path) override {
    Status status = DeleteFileW(path.c_str()) ? Status() : lastError();
    if (isHeld(path)) release();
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

 private:
  bool isHeld(const std::filesystem::path& path) const {
    return held_ != INVALID_HANDLE_VALUE && path == heldPath_;
  }

  void release() {
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    heldPath_.clear();
    ReleaseSRWLockExclusive(&saving);
  }

  HANDLE held_ = INVALID_HANDLE_VALUE;
  std::filesystem::path heldPath_;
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
