#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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

// A call interrupted this many times in a row, with nothing done between,
// is taken as failed: a file system that answers every call so (a FUSE one
// can) would otherwise hold the game forever, where a signal lets a call
// through within a few tries.
inline constexpr int kInterruptionsInARow = 1000;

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

class FileSystem;

// A new file that is to take the place of another, from its creation until
// it is committed or discarded; it owns whatever the platform holds for it
// meanwhile (POSIX: the descriptor, and the name a signal handler removes;
// Windows: the handle, held so no other program can open the file, and the
// lock a console interrupt waits on). Destroyed before either, it is
// discarded, unchecked.
class TemporaryFile {
 public:
  virtual ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }

  // Writes some of `data`, at least one byte on success, and says how many
  // in `written`.
  virtual Status write(std::string_view data, std::size_t& written) = 0;

  // Puts the data written so far on the disk (POSIX fdatasync, or fsync
  // where it is missing; Windows FlushFileBuffers), so that a power cut after
  // the commit can't leave the target empty or in part. A failure may mean
  // that data was lost.
  virtual Status sync() = 0;

  // Closes the file and puts it in the place of the target in one step,
  // replacing whatever file the target was (a link itself, never where it
  // points); a reader of the target finds the old file or the new one. On
  // failure the file is still there, to be discarded. Windows renames it
  // while still holding it, and tries again for up to 300 ms when another
  // program holds the target, but not over a folder or a read-only file.
  virtual Status commit() = 0;

  // Closes the file and removes it. Succeeds only when the name is gone: a
  // file still there after it names why, and may be discarded again later,
  // when the folder allows it. Windows marks it for deletion while still
  // holding it, so that no other program can open it in between.
  virtual Status discard() = 0;

 protected:
  TemporaryFile(FileSystem& files, std::filesystem::path path,
                std::filesystem::path target);

 private:
  FileSystem& files_;
  std::filesystem::path path_;
  std::filesystem::path target_;
};

// The primitives that differ by platform. Contracts hold on every platform
// unless they say where one does less.
//
// What a power cut leaves: a file's data is on the disk only once synced;
// creations, renames and removals reach the disk in the order they were
// made, but any number of the last ones may be lost. A save therefore syncs
// its temporary file before the rename that makes it current: after a cut
// the target holds a whole text, the last saved or an earlier one, never a
// part of one; the last temporary file may be left (its creation reached
// the disk, its rename did not).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` as a new, empty file open for writing, with the bits of a
  // new file (POSIX: 0666 less the umask). Fails with kExists, opening and
  // changing nothing, when anything at all stands under the name: a file, a
  // folder, a link (dangling or not), a FIFO or a device.
  virtual Status createNew(const std::filesystem::path& path, Handle& file) = 0;

  // Creates `path` as createNew does, as a temporary file that is to take the
  // place of `target`. At most one exists at a time: a second is refused
  // while the first lives. While it exists, an interrupt, termination or
  // hang-up (POSIX), or a console interrupt, break or close (Windows),
  // removes it, or waits for its commit, before the game ends.
  Status createTemporary(const std::filesystem::path& path,
                         const std::filesystem::path& target,
                         std::unique_ptr<TemporaryFile>& file);

  // Closes `file`; a failure may mean that written data was lost. The handle
  // is gone either way.
  virtual Status close(Handle file) = 0;

  // Reads the regular file `path` whole into `contents`, if it holds at most
  // `limit` bytes; fails on anything else standing there (a folder, a link,
  // a FIFO, a device), without waiting and without following a link.
  virtual Status readSmallFile(const std::filesystem::path& path,
                               std::size_t limit, std::string& contents) = 0;

  // This process's number, read once.
  virtual long processNumber() = 0;

  // A number nobody can guess, for names another program might take. The
  // standard library's entropy serves on every platform; a test may choose.
  virtual std::uint64_t randomNumber();

  // The file in the working folder that a name typed at the console names:
  // its bytes as they are where file names are bytes (POSIX); taken as UTF-8
  // where names are Unicode (Windows, whose console input reaches the game as
  // UTF-8). Empty if it can't be converted.
  virtual std::filesystem::path pathFromConsole(const std::string& typed) = 0;

  // How this platform's text files break lines: "\n", or "\r\n" on Windows.
  virtual std::string_view textLineBreak() const = 0;

  // Whether names follow Windows' rules as well (no "\", ":", device names,
  // no case told apart, and so on).
  virtual bool windowsNames() const = 0;

 protected:
  // Creates the temporary file itself; createTemporary checks that it is the
  // only one.
  virtual Status newTemporary(const std::filesystem::path& path,
                              const std::filesystem::path& target,
                              std::unique_ptr<TemporaryFile>& file) = 0;

 private:
  friend class TemporaryFile;
  int temporaries_ = 0;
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
// could not remove, with the reason, if there is one. That file is still
// owned here: no other can be made while it lives, and discarding it may
// work later.
struct [[nodiscard]] Saved {
  Status status;
  std::unique_ptr<TemporaryFile> leftBehind;
  Status removal;
};

Saved replaceFile(FileSystem& files, const std::filesystem::path& target,
                  std::string_view text);

// Whether `path` holds `text` exactly, its line breaks written as replaceFile
// writes them; false when it can't be read.
bool fileHolds(FileSystem& files, const std::filesystem::path& path,
               std::string_view text);

}  // namespace sudoku
