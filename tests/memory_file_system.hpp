#pragma once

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

// The kind of file system a POSIX one in memory stands for, where kinds
// differ in what the game relies on.
enum class Mount : std::uint8_t {
  kLocal,  // a disk's own (ext4, XFS...): a number names one file
  // A FUSE mirror (bindfs, sshfs): numbers name names, not files, and a
  // file held open that is replaced or removed is moved aside as
  // ".fuse_hidden<n>" until it is let go.
  kFuse,
  // NFS: such a file is moved aside as ".nfs<n>", and the game can't tell
  // whether numbers name files.
  kNfs,
};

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
  // POSIX file system of the kind `mount`.
  explicit MemoryFileSystem(std::string lineBreak = "\n",
                            bool windowsNames = false,
                            Mount mount = Mount::kLocal);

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
  // the temporary file lets go of it. On FUSE and NFS a file held open is
  // moved aside.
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

  // A file's bytes, or nothing if no file stands under the name.
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // What stands under the name, if anything does.
  std::optional<Kind> kindOf(const std::filesystem::path& path) const;
  // Every name that holds something, sorted.
  std::vector<std::string> names() const;
  // How many files are still open: temporary ones, and saved ones held.
  std::size_t openFiles() const { return openFiles_; }
  Mount mount() const { return mount_; }

  void setProcessNumber(long number) { processNumber_ = number; }

  Status createEmpty(const std::filesystem::path& path) override;
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override;
  bool newFilesReadable() override {
    return windowsNames_ || !newFilesUnreadable_;
  }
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
  friend class MemorySavedFile;

  struct Inode {
    std::string bytes;
    bool readOnly = false;
    bool unreadable = false;
    int holders = 0;       // files of the game's that hold it open
    bool pending = false;  // marked for deletion while open (Windows)
    std::string hidden;    // the key it was moved aside to (FUSE, NFS)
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
  // Holds an inode open, or lets go of it: one marked for deletion, or moved
  // aside, goes when nothing holds it.
  void hold(Inode& inode);
  void letGo(const std::string& key, Inode& inode);
  // Takes the entry at `found` from its name: where it is held open on FUSE
  // or NFS, by moving it aside under a hidden name.
  void unlinkEntry(std::map<std::string, Entry>::iterator found);
  Status create(const std::filesystem::path& path,
                std::shared_ptr<Inode>& inode);
  // Renames or removes the entry under the key `from` or `key`.
  Status rename(const std::string& from, const std::filesystem::path& to);
  Status remove(const std::string& key);

  std::string lineBreak_;
  bool windowsNames_;
  Mount mount_;
  std::map<std::string, Entry> entries_;
  int hiddenNames_ = 0;
  std::size_t openFiles_ = 0;
  std::string refusedRemovals_;
  bool newFilesUnreadable_ = false;
  long processNumber_ = 4242;
};

}  // namespace sudoku
