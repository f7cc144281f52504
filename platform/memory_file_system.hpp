#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace sudoku {

// A file system in memory, for the tests and the fuzzer, as strict as a real
// one: a name's folder must exist, a name is at most 255 bytes, Windows
// names compare without case, an unknown handle is an error, and a folder is
// neither removed nor replaced. Any call can be told to fail. It also keeps
// what a disk would after a power cut: each file's synced bytes, and the
// creations, renames and removals in the order they were made.
class MemoryFileSystem : public FileSystem {
 public:
  // The calls that can be told to fail.
  enum class Call { kCreate, kWrite, kSync, kClose, kRename, kRemove, kRead };

  // Text files break lines with `lineBreak`; `windowsNames` as a Windows
  // file system has them.
  explicit MemoryFileSystem(std::string lineBreak = "\n",
                            bool windowsNames = false);

  // Makes calls `first` to `last` (counted from 1 for each kind of call
  // since the start) fail with `failure`, and `reason` as the system's words
  // (by default words that fit the failure: a full disk for kOther).
  void fail(Call call, int first, int last, Failure failure = Failure::kOther,
            std::string reason = {});
  void failFrom(Call call, int first, Failure failure = Failure::kOther,
                std::string reason = {}) {
    fail(call, first, kForever, failure, std::move(reason));
  }
  static constexpr int kForever = 1 << 30;
  // Each write takes at most `bytes` bytes.
  void limitWrites(std::size_t bytes) { writeLimit_ = bytes; }

  // Plants a file with `contents`, or a folder (which no call can replace),
  // as already on the disk.
  void plantFile(const std::filesystem::path& path, std::string contents);
  void plantFolder(const std::filesystem::path& path);

  // A file's bytes, or nothing if no file stands under the name.
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // Every name that holds something, sorted.
  std::vector<std::string> names() const;
  // The names given to createNew and createTemporary, in turn.
  const std::vector<std::string>& created() const { return created_; }
  // How many files are still open.
  std::size_t openFiles() const { return open_.size(); }

  // The files a disk could hold if the power were cut now, name and bytes:
  // one listing for each number of directory operations that reached the
  // disk, from none to all, each file holding only the bytes it had when
  // last synced (none if never). With `latest`, only the listings where at
  // most that many of the last operations are lost: the earlier ones change
  // no more once their files are synced. The listings point into this file
  // system, and hold until its next call.
  using Disk = std::map<std::string_view, std::string_view>;
  std::vector<Disk> disksAfterCut(std::size_t latest = kAll) const;
  static constexpr std::size_t kAll = ~std::size_t{0};
  // Calls `watch` with the call at the start of every call, before it acts:
  // where a power cut can come.
  void beforeEachCall(std::function<void(Call)> watch) {
    watch_ = std::move(watch);
  }

  void setProcessNumber(long number) { processNumber_ = number; }

  Status createNew(const std::filesystem::path& path, Handle& file) override;
  Status close(Handle file) override;
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override;
  long processNumber() override { return processNumber_; }
  std::uint64_t randomNumber() override { return ++random_ * 7919; }
  std::filesystem::path pathFromConsole(const std::string& typed) override;
  std::string_view textLineBreak() const override { return lineBreak_; }
  bool windowsNames() const override { return windowsNames_; }

  // The primitives of a temporary file, open to tests as well.
  Status write(Handle file, std::string_view data, std::size_t& written);
  Status sync(Handle file);
  Status rename(const std::filesystem::path& from,
                const std::filesystem::path& to);
  Status remove(const std::filesystem::path& path);

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override;

 private:
  struct Inode {
    std::string bytes;
    std::string synced;  // what a power cut leaves of `bytes`
  };
  struct Entry {
    std::string name;  // as given, whatever the case
    bool folder = false;
    std::shared_ptr<Inode> inode;
  };
  // A creation (`to` only), a rename, or a removal (`from` only), by key.
  struct DirectoryChange {
    std::string from;
    std::string to;
    Entry entry;
  };
  struct Fault {
    Call call;
    int first;
    int last;
    Failure failure;
    std::string reason;
  };

  // Counts a call of `call` and returns the failure set for it, if any.
  Status count(Call call);
  // How names compare: as they are, or without case under Windows rules.
  std::string key(const std::filesystem::path& path) const;
  // Why `path` can't be a new name: too long, or no such folder.
  Status checkName(const std::filesystem::path& path) const;
  Status refusedFolder() const;
  void plant(const std::filesystem::path& path, const Entry& entry);
  Status create(const std::filesystem::path& path, Handle& file);

  std::string lineBreak_;
  bool windowsNames_;
  std::map<std::string, Entry> entries_;
  std::map<Handle, std::shared_ptr<Inode>> open_;
  Handle nextHandle_ = 3;
  std::vector<Fault> faults_;
  std::map<Call, int> calls_;
  std::vector<std::string> created_;
  std::size_t writeLimit_ = 0;
  long processNumber_ = 4242;
  std::uint64_t random_ = 0;
  std::map<std::string, Entry> planted_;  // on the disk from the start
  // Planted, with the first `settled_` changes applied: a cache, so that
  // listing the latest disks costs no replay from the start.
  mutable std::map<std::string, Entry> onDisk_;
  mutable std::size_t settled_ = 0;
  std::vector<DirectoryChange> changes_;
  std::function<void(Call)> watch_;
};

}  // namespace sudoku
