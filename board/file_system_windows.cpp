#include <process.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "board/file_system.hpp"

namespace sudoku {
namespace {

// Names tried for the temporary file before a save gives up.
constexpr int kNameAttempts = 16;

// CREATE_NEW creates or fails: never an existing file, folder, link or
// device. The reparse-point flag keeps a link from being followed.
HANDLE createNew(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

// Windows' text files break lines with CR LF.
std::string withTextLineBreaks(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

bool writeAll(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(text.size(), std::size_t{1} << 30));
    if (!WriteFile(file, text.data(), chunk, &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool createNewFile(const std::filesystem::path& path) {
  const HANDLE file = createNew(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

long processNumber() { return static_cast<long>(_getpid()); }

bool replaceFile(const std::filesystem::path& target, std::string_view text) {
  const std::string lines = withTextLineBreaks(text);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temporary = temporaryName(target, attempt);
    const HANDLE file = createNew(temporary);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        continue;
      }
      return false;
    }
    bool saved = writeAll(file, lines);
    saved = CloseHandle(file) && saved;
    // std::rename does not replace an existing file here; MoveFileEx does,
    // in one step. A viewer holding the file open makes it fail, and the
    // save with it.
    saved = saved && MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING);
    if (!saved) DeleteFileW(temporary.c_str());
    return saved;
  }
  return false;
}

std::filesystem::path pathFromConsole(const std::string& typed) {
  // The console hands over bytes in its own code page, while file names are
  // UTF-16; a script with no console is taken to speak UTF-8.
  UINT codePage = GetConsoleCP();
  if (codePage == 0) codePage = CP_UTF8;
  const int size = static_cast<int>(typed.size());
  const int length =
      MultiByteToWideChar(codePage, 0, typed.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, typed.data(), size, wide.data(), length);
  return std::filesystem::path(wide);
}

void guardSaves() {
  // Windows has no file-size signal to ignore, and a console interrupt runs
  // its handler on a thread of its own while the save holds its file open;
  // a save is short, and nothing is set up here.
}

}  // namespace sudoku
