#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.hpp"

namespace sudoku {

// Makes room in `bytes` for `more`, in steps larger than a board: the
// fuzzer's writes are often a few bytes each, and each allocation costs it.
void reserveFor(std::string& bytes, std::size_t more);

// A file system in memory, for the tests and the fuzzer. It only stores, and
// as strictly as a real one: a name's folder must exist, a name is at most
// 255 bytes, Windows names compare without case and must be UTF-8, a folder
// is neither removed nor replaced, and what stands under a name may be
// whatever another program left there. Faults and power cuts are
// FaultFileSystem's, which wraps any file system, this one included.
class MemoryFileSystem final : public FileSystem {
 public:
  // Text files break lines with `lineBreak`; `windowsNames` as a Windows
  // file system has them, and it refuses what Windows refuses; else it is a
  // POSIX one.
  explicit MemoryFileSystem(std::string lineBreak = "\n",
                            bool windowsNames = false);

  // What another program may leave under a name.
  enum class Kind : std::uint8_t { kFile, kFolder, kLink, kFifo };
  struct Planted {
    Kind kind = Kind::kFile;
    std::string contents = {};  // a file's
    bool readOnly = false;      // Windows refuses to replace it
    bool unreadable = false;    // its owner may not read it
  };
  // Puts `what` under `path`, in place of whatever stood there. A link is
  // never followed here, so where it points does not matter.
  void plant(const std::filesystem::path& path, Planted what);
  void plantFile(const std::filesystem::path& path, std::string contents) {
    plant(path, {Kind::kFile, std::move(contents)});
  }
  void plantFolder(const std::filesystem::path& path) {
    plant(path, {Kind::kFolder});
  }
  // Takes away what stands under `path`, as another program would. Under
  // Windows rules a file that a temporary file holds open is only marked for
  // deletion: its name stays taken, and refuses a rename or a removal, until
  // the temporary file lets go of it.
  void takeAway(const std::filesystem::path& path);
  // Writes `contents` over the first bytes of the file under `path`, which
  // stays the same file and keeps the rest, as another program would.
  void changeInPlace(const std::filesystem::path& path,
                     const std::string& contents);
  // Takes the owner's read permission away from the file under `path`.
  void makeUnreadable(const std::filesystem::path& path);

  // Makes every removal fail with `reason`, as a folder that forbids them
  // (an append-only one) does; an empty reason allows them again.
  void refuseRemovals(std::string reason) {
    refusedRemovals_ = std::move(reason);
  }
  // Makes new files unreadable to their owner, as a umask of 0477 does.
  void makeNewFilesUnreadable() { newFilesUnreadable_ = true; }
  // Makes every file's read answer "try again" until pause() has rested
  // `time` in all, as a program that holds a lease on it (POSIX), or holds
  // it sharing nothing (Windows), until it lets go.
  void holdFilesFor(std::chrono::milliseconds time) { leased_ = time; }
  // How long pause() has rested in all: no real time passes.
  std::chrono::milliseconds waited() const { return waited_; }

  // A file's bytes, or nothing if no file stands under the name.
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // What stands under the name, if anything does.
  std::optional<Kind> kindOf(const std::filesystem::path& path) const;
  // Every name that holds something, sorted.
  std::vector<std::string> names() const;
  // How many files are still open.
  std::size_t openFiles() const { return openFiles_; }

  void setProcessNumber(long number) { processNumber_ = number; }

  Status createEmpty(const std::filesystem::path& path) override;
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override;
  void pause(std::chrono::milliseconds time) override;
  long processNumber() override { return processNumber_; }
  std::filesystem::path pathFromName(const std::string& typed) override;
  std::string_view textLineBreak() const override { return lineBreak_; }
  bool windowsNames() const override { return windowsNames_; }

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override;

 private:
  friend class MemoryTemporaryFile;

  struct Inode {
    std::string bytes;
    bool readOnly = false;
    bool unreadable = false;
    int holders = 0;       // files of the game's that hold it open
    bool pending = false;  // marked for deletion while open (Windows)
  };
  struct Entry {
    // The name as given, under Windows rules, where the key folds its case;
    // empty under POSIX rules, where the key is the name.
    std::string name;
    Kind kind = Kind::kFile;
    std::shared_ptr<Inode> inode;
  };

  // How names compare: as they are, or without case under Windows rules.
  std::string key(const std::filesystem::path& path) const;
  std::string keyOf(std::string name) const;
  // What an entry keeps of a name beside its key.
  std::string spelling(std::string name) const;
  // Why `name` can't be a new name: too long, or no such folder.
  Status checkName(std::string_view name) const;
  // What each system says when a folder is asked to be what only a file
  // can be.
  Status refusedFolder() const;
  std::shared_ptr<Inode> newInode();
  // Holds an inode open, or lets go of it: one marked for deletion goes when
  // nothing holds it.
  void hold(Inode& inode);
  void letGo(const std::string& key, Inode& inode);
  Status create(const std::filesystem::path& path,
                std::shared_ptr<Inode>& inode);
  // Renames or removes the entry under the key `from` or `key`.
  Status rename(const std::string& from, const std::filesystem::path& to);
  Status remove(const std::string& key);

  std::string lineBreak_;
  bool windowsNames_;
  std::map<std::string, Entry> entries_;
  std::size_t openFiles_ = 0;
  std::string refusedRemovals_;
  bool newFilesUnreadable_ = false;
  std::chrono::milliseconds leased_{0};
  std::chrono::milliseconds waited_{0};
  long processNumber_ = 4242;
};

}  // namespace sudoku
