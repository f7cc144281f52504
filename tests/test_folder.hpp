#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "tests/memory_file_system.hpp"

namespace sudoku::testing {

// What another program may put under a name in the game's folder.
enum class Thing {
  kFile,
  kFolder,
  kLinkToFile,      // a symbolic link to a file outside the folder
  kHardLinkToFile,  // another name of that file
  kDanglingLink,
  kFifo,
  kReadOnlyFile,
  kUnreadableFile,  // a file its owner may not read
};

// Thrown where a folder can't hold or do what a test asks, with why.
struct NotHere {
  std::string why;
};

// What a test may need of a folder beyond files and folders, which not every
// folder can set up.
enum class Need {
  kFifo,
  kLink,
  kUnreadableFile,   // a file its owner may not read
  kRefusedRemovals,  // a folder that refuses removals
  kHolder,           // another program that holds a file, sharing nothing
  kBytePaths,        // names that are bytes, not UTF-16
};

// A folder of one file system, in memory or real, with what a test does
// there beside the game's calls: plant what another program might, look at
// what stands there, and change the folder's own rules.
class TestFolder {
 public:
  virtual ~TestFolder() = default;

  // Which file system this is, for the test's output.
  virtual std::string name() const = 0;
  virtual FileSystem& files() = 0;
  // Whether names and replaces follow Windows' rules.
  virtual bool windowsRules() const = 0;
  // The major version of the Wine that gives this Windows file system, or 0
  // where it is not Wine's.
  virtual int wineVersion() const { return 0; }
  // Why `need` can't be set up here, or nothing if it can: asked as the test
  // runs, so that a test built as root and run as a user leaves out what
  // the user can't do, and says why.
  virtual std::optional<std::string> cannot(Need need) const = 0;

  // The path the file system is given for `name` in the folder.
  virtual std::filesystem::path path(const std::string& name) const = 0;
  // Puts `thing` under `name`, a file holding `contents`; throws NotHere
  // where the platform has no such thing or this process can't make it.
  virtual void plant(const std::string& name, Thing thing,
                     const std::string& contents) = 0;
  // Takes away what stands under `name`, as another program would.
  virtual void takeAway(const std::string& name) = 0;
  // How many files of the folder this process holds open.
  virtual std::size_t openFiles() const = 0;
  // What stands under `name`: "missing", "folder", "link", "fifo", or
  // "file " and its bytes.
  virtual std::string look(const std::string& name) const = 0;
  // The names in the folder, sorted.
  virtual std::vector<std::string> names() const = 0;
  // What stands outside the folder, where links lead: no call may change it.
  virtual std::string outside() const { return ""; }

  // Makes the folder refuse removals, as an append-only one does, or allow
  // them again; throws NotHere where it can't.
  virtual void refuseRemovals(bool refuse) = 0;
  // Holds `name` open as another program would, sharing nothing, for
  // `milliseconds` from now; throws NotHere where programs don't hold files
  // so (POSIX).
  virtual void holdFor(const std::string& name, int milliseconds) = 0;
  // Runs `act` as the folder's owner without a superuser's power over files:
  // a file its owner may not read is then unreadable to root too.
  virtual void asOwner(const std::function<void()>& act) { act(); }
};

// The major version of the Wine the Windows tests run under, or 0 where
// they run on Windows itself. (Windows builds only.)
int wineVersion();

// A folder of a new MemoryFileSystem, with Windows rules or POSIX ones.
std::unique_ptr<TestFolder> memoryFolder(bool windowsRules);
// A new temporary folder of the real file system, removed at the end.
std::unique_ptr<TestFolder> realFolder();

}  // namespace sudoku::testing
