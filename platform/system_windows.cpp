#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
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

class WindowsFileSystem : public FileSystem {
 public:
  // CREATE_NEW creates or fails: never an existing file, folder, link or
  // device. The reparse-point flag keeps a link from being followed. Ctrl-C
  // is not watched for: a temporary file it interrupts stays.
  Status createNew(const std::filesystem::path& path, bool,
                   Handle& file) override {
    const HANDLE created = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE) return lastError();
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

  Status close(Handle file) override {
    return CloseHandle(toWindows(file)) ? Status() : lastError();
  }

  // std::rename does not replace an existing file here; MoveFileEx does, in
  // one step. A viewer holding the target open makes it fail.
  Status rename(const std::filesystem::path& from,
                const std::filesystem::path& to) override {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
               ? Status()
               : lastError();
  }

  Status remove(const std::filesystem::path& path) override {
    return DeleteFileW(path.c_str()) ? Status() : lastError();
  }

  long processNumber() override {
    static const long number = static_cast<long>(_getpid());
    return number;
  }

  std::uint64_t randomNumber() override {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator();
  }

  std::filesystem::path pathFromConsole(const std::string& typed) override {
    // The console hands over bytes in its own code page, while file names are
    // UTF-16; a script with no console is taken to speak UTF-8. Bytes that
    // are not text in that code page convert to nothing.
    UINT codePage = GetConsoleCP();
    if (codePage == 0) codePage = CP_UTF8;
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(typed.size());
    const int length =
        MultiByteToWideChar(codePage, flags, typed.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, typed.data(), size, wide.data(),
                            length) != length) {
      return {};
    }
    return std::filesystem::path(wide);
  }

  std::string_view textLineBreak() const override { return "\r\n"; }
  bool windowsNames() const override { return true; }
};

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
  const int done = _read(fd, buffer, static_cast<unsigned>(size));
  if (done < 0) return lastRuntimeError();
  got = static_cast<std::size_t>(done);
  if (got > 0 && buffer[0] == kConsoleEnd && _isatty(fd)) got = 0;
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

bool guardSaves() { return true; }

}  // namespace system
}  // namespace sudoku
