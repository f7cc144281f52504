#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The file operations the game makes. A save (replaceFile) puts a new text
// in a file's place whole: a reader, and the disk after a power cut, finds
// the old text or the new one, never a part, and a save that fails keeps the
// old one and says why. It is written once, for every platform, over the
// temporary file it writes (TemporaryFile) and the small interface of
// primitives (FileSystem) that each platform implements below.
namespace sudoku {

// Why a call failed.
enum class Failure : std::uint8_t {
  kNone,
  kExists,         // something already stands under the name
  kNotFound,       // nothing stands under the name, or its folder is missing
  kNotAFile,       // what stands under the name is not a regular file: a
                   // folder, a link, a FIFO or a device
  kTooLarge,       // a file holds more than a read asked for
  kDenied,         // this process may not: permissions, or another program's
                   // hold on the file
  kInterrupted,    // a signal came first; the same call may be made again
  kTryAgain,       // a non-blocking stream is not ready; wait, then call again
  kOther,
};

// A call made again this many times in a row, with nothing done between, is
// taken as failed: interrupted each time (a FUSE file system can answer every
// call so, where a signal lets a call through within a few tries), or told
// "try again" by a stream whose wait said it was ready. Either would
// otherwise hold the game forever. Every loop that makes a call again keeps
// this bound.
inline constexpr int kRetriesInARow = 1000;

// The game's own reasons, where no system call gives one; each can follow
// "Tabla nu a putut fi salvata in WriteEasy.txt: " or "nu a putut fi citit
// inapoi: ", so they are Romanian, as the game's words are.
inline constexpr const char* kNotARegularFile = "nu este un fisier obisnuit";
inline constexpr const char* kLargerThanExpected =
    "este mai mare decat se astepta";
inline constexpr const char* kAnotherTemporaryOpen =
    "un alt fisier temporar este inca deschis";
// Not the system's "File exists", which would read as if the step file
// were at fault.
inline constexpr const char* kAllNamesTaken =
    "fiecare nume de fisier temporar incercat era deja luat";
inline constexpr const char* kNotRemoved = "sistemul nu l-a sters";
inline constexpr const char* kFileNotReady = "fisierul nu este gata";
inline constexpr const char* kNothingWritten = "nu s-a scris nimic";

// How long the end's read of the step file waits, in all, for a file that a
// program holds ("try again"), and how long it rests between two tries.
inline constexpr std::chrono::milliseconds kReadBackWait{5000};
inline constexpr std::chrono::milliseconds kReadBackPause{10};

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

class FileSystem;
class TemporaryFile;

// A temporary file that a failed save could not remove, and why. It is
// still owned here: no other can be made while it lives, and discarding it
// may work later.
struct LeftBehind {
  std::unique_ptr<TemporaryFile> file;
  Status removal;
};

// How a save went: its status and, when it failed, the temporary file it
// left, if any.
struct [[nodiscard]] SaveResult {
  Status status;
  std::optional<LeftBehind> leftBehind;
};

// Replaces `target` whole with `text`, its line breaks written as the
// platform's text files break them. The text is written to a new temporary
// file beside the target (see temporaryName), synced to the disk, and put in
// the target's place in one step: a reader of the target finds the old text
// or the new one, never a part, and so does the disk after a power cut. On
// failure the target is as it was and the temporary file is removed, or
// handed back in `leftBehind`. Nothing of the save's is open once it
// returns.
//
// What a power cut leaves, on the file systems the game is meant for, which
// keep a folder's changes in order (ext4, XFS, btrfs, NTFS): a file's data is
// on the disk only once synced; creations, renames and removals reach the disk
// in the order they were made, but any number of the last ones may be lost. So
// after a cut the target holds a whole text, the last saved or an earlier one;
// the last temporary file may be left (its creation reached the disk, its
// rename did not). On FAT and exFAT a replacing rename is not one step, and
// none of this is promised.
SaveResult replaceFile(FileSystem& files, const std::filesystem::path& target,
                       std::string_view text);

// Reads `path` back (see FileSystem::readSmallFile) and says in `holds`
// whether it holds `text` exactly, its line breaks as replaceFile writes
// them. A file that can't be read fails, with the reason; one that holds
// more than `text` was read far enough to tell that it does not hold it. A
// read answered "try again" (kTryAgain: a program holds the file) is tried
// again, resting through FileSystem::pause, for up to kReadBackWait.
Status readBack(FileSystem& files, const std::filesystem::path& path,
                std::string_view text, bool& holds);

// The names a save tries, in turn, for its temporary file beside `target`:
// "<target>.<process number>.tmp", which keeps two games in one folder apart,
// then, if another file holds that name, "<target>.<process number>-<attempt>
// .tmp". The exclusive creation keeps a name that someone else chose from
// being used, so the names need not be hard to guess.
std::filesystem::path temporaryName(FileSystem& files,
                                    const std::filesystem::path& target,
                                    int attempt);

// A new file that is to take the place of another, from its creation until
// it is committed or discarded; it owns whatever the platform holds for it
// meanwhile (POSIX: the descriptor, and the name a signal handler removes;
// Windows: the handle, held so no other program can open the file, and the
// lock a console interrupt waits on).
//
// A removal that failed: discard() says why and leaves the file, closed; it
// is tried again only when its owner calls discard() again (the step file
// does, once, at the end of the game). The destructor discards, unchecked,
// only a file on which neither commit() nor discard() was called: it never
// tries again a removal that failed.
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

  // Puts the file in the place of the target in one step, replacing
  // whatever file the target was (a link itself, never where it points); a
  // reader of the target finds the old file or the new one. On failure the
  // file is still there, to be discarded. POSIX closes the file first, and a
  // close that fails (a network file system's late write error) fails the
  // commit. Windows renames it while still holding it, then lets go of it,
  // and tries again for up to 300 ms when another program holds the target,
  // but not over a folder or a read-only file.
  virtual Status commit() = 0;

  // Closes the file, if it is still open, and removes it. A name already
  // gone counts as removed (another program took it away); a removal
  // interrupted by a signal is tried again, up to kRetriesInARow times.
  // Windows marks it for deletion while still holding it, so that no other
  // program can open it in between, and waits up to 300 ms for another
  // program's handle to let the name go; a name it can't look up is not
  // taken as gone.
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
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` as a new, empty file, with the bits of a new file (POSIX:
  // 0666 less the umask), and closes it. Fails with kExists, opening and
  // changing nothing, when anything at all stands under the name: a file, a
  // folder, a link (dangling or not), a FIFO or a device.
  virtual Status createEmpty(const std::filesystem::path& path) = 0;

  // Creates `path` as createEmpty does, but open for writing, as a temporary
  // file that is to take the place of `target`. At most one exists at a
  // time: a second is refused while the first lives. From its creation until
  // it is committed or discarded, an interrupt, termination or hang-up
  // (POSIX), or a console interrupt, break or close (Windows), removes it, or
  // waits for its commit, before the game ends.
  Status createTemporary(const std::filesystem::path& path,
                         const std::filesystem::path& target,
                         std::unique_ptr<TemporaryFile>& file);

  // Reads the regular file `path` whole into `contents`, if it holds at most
  // `limit` bytes; fails with kNotAFile on anything else standing there (a
  // folder, a link, a FIFO, a device), without waiting and without following
  // a link, and with kTooLarge on a file that holds more. A file this process
  // may not read fails with kDenied; one that another program holds for now
  // (a lease on POSIX, a share mode on Windows) with kTryAgain, at once.
  // Where the open fails, the name is looked at: nothing there fails with
  // kNotFound, and anything but a regular file (a socket, a device) with
  // kNotAFile, whatever the open said.
  virtual Status readSmallFile(const std::filesystem::path& path,
                               std::size_t limit, std::string& contents) = 0;

  // Rests for `time` before a call is tried again: the real clock's sleep;
  // the tests' file system only counts it.
  virtual void pause(std::chrono::milliseconds time);

  // This process's number, read once.
  virtual long processNumber() = 0;

  // The file in the working folder that a name typed at the console names:
  // its bytes as they are where file names are bytes (POSIX); taken as UTF-8
  // where names are Unicode (Windows, whose console input reaches the game as
  // UTF-8). Empty if it can't be converted.
  virtual std::filesystem::path pathFromName(const std::string& typed) = 0;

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

// Makes a platform's temporary file of type T, which opens itself, for
// FileSystem::newTemporary.
template <typename T, typename Files>
Status openTemporary(Files& files, const std::filesystem::path& path,
                     const std::filesystem::path& target,
                     std::unique_ptr<TemporaryFile>& file) {
  auto made = std::make_unique<T>(files, path, target);
  if (Status status = made->open(); !status.ok()) return status;
  file = std::move(made);
  return Status();
}

// The file system of the platform the game was built for.
FileSystem& realFileSystem();

}  // namespace sudoku
