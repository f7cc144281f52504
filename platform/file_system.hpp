#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The file operations the game makes, as one small interface of primitives
// that each platform implements, and the save built once on top of them.
namespace sudoku {

// Why a call failed.
enum class Failure : std::uint8_t {
  kNone,
  kExists,       // something already stands under the name
  kInterrupted,  // a signal came first; the same call may be made again
  kTryAgain,     // a non-blocking stream is not ready; wait, then call again
  kOther,
};

// The result of a call: success, or a failure with the system's own words
// for it.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure, std::string reason)
      : failure_(failure), reason_(std::move(reason)) {}

  bool ok() const { return failure_ == Failure::kNone; }
  Failure failure() const { return failure_; }
  const std::string& reason() const { return reason_; }

 private:
  Failure failure_ = Failure::kNone;
  std::string reason_;
};

// An open file: a descriptor on POSIX, a HANDLE on Windows, a number in a
// file system in memory.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// The primitives that differ by platform. Contracts hold on every platform
// unless they say where one does less.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` as a new, empty file open for writing, with the bits of a
  // new file (POSIX: 0666 less the umask). Fails with kExists, opening and
  // changing nothing, when anything at all stands under the name: a file, a
  // folder, a link (dangling or not), a FIFO or a device. While a file made
  // with `temporary` exists, an interrupt, termination or hang-up removes it
  // before the game ends (POSIX only; Windows does not watch for them).
  virtual Status createNew(const std::filesystem::path& path, bool temporary,
                           Handle& file) = 0;

  // Writes some of `data` to `file`, at least one byte on success, and says
  // how many in `written`.
  virtual Status write(Handle file, std::string_view data,
                       std::size_t& written) = 0;

  // Closes `file`; a failure may mean that written data was lost.
  virtual Status close(Handle file) = 0;

  // Puts the file `from` in the place of `to` in one step, replacing
  // whatever file `to` was (a link itself, never where it points); a reader
  // of `to` finds the old file or the new one.
  virtual Status rename(const std::filesystem::path& from,
                        const std::filesystem::path& to) = 0;

  // Removes the file `path`.
  virtual Status remove(const std::filesystem::path& path) = 0;

  // This process's number, read once.
  virtual long processNumber() = 0;

  // A number nobody can guess, for names another program might take. The
  // standard library's entropy serves on every platform; a test may choose.
  virtual std::uint64_t randomNumber();

  // The file in the working folder that a name typed at the console names:
  // its bytes as they are where file names are bytes; converted from the
  // console's code page where they are not (Windows). Empty if it can't be
  // converted.
  virtual std::filesystem::path pathFromConsole(const std::string& typed) = 0;

  // How this platform's text files break lines: "\n", or "\r\n" on Windows.
  virtual std::string_view textLineBreak() const = 0;

  // Whether names follow Windows' rules as well (no "\", ":", device names
  // and so on).
  virtual bool windowsNames() const = 0;
};

// The file system of the platform the game was built for.
FileSystem& realFileSystem();

// Owns an open file and closes it, unchecked, if nobody closed it first.
class File {
 public:
  File(FileSystem& files, Handle handle) : files_(files), handle_(handle) {}
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  Handle handle() const { return handle_; }
  // Closes the file now, so that its result can be checked.
  Status close();

 private:
  FileSystem& files_;
  Handle handle_;
};

// The names a save tries, in turn, for its temporary file beside `target`:
// first "<target>.<process number>.tmp", which keeps two games in one folder
// apart; then, if another file holds that name, random ones.
std::filesystem::path temporaryName(FileSystem& files,
                                    const std::filesystem::path& target,
                                    int attempt);

// How a save went: its status, and a temporary file that a failed save
// could not remove, with the reason, if there is one.
struct [[nodiscard]] Saved {
  Status status;
  std::filesystem::path leftBehind;
  Status removal;
};

// Replaces `target` whole with `text`, its line breaks written as the
// platform's text files break lines: writes a new temporary file beside it,
// under a name no file has, and renames it over `target`. A reader sees the
// old text or the new one. On any failure `target` stays as it was, the
// temporary file is removed, and the failure is returned; a temporary file
// that can't be removed is named in the result.
Saved replaceFile(FileSystem& files, const std::filesystem::path& target,
                  std::string_view text);

}  // namespace sudoku
