#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.hpp"

namespace sudoku {

// Wraps any file system, in memory or real: fails the calls a test chooses
// before they reach it, and keeps what a disk could hold after a power cut at
// any moment, of what passes through it. Its model is that of a file system
// that keeps a folder's changes in order (ext4, XFS, btrfs, NTFS): each file
// holds the bytes it had when it was last synced, data written since then lost
// whole; creations, renames and removals reach the disk in the order they were
// made, any number of the last ones lost, never reordered. Changes made beside
// it are in the model only once told (changedBeside).
//
// A removal can't be made to fail here: a refused removal leaves the file,
// closed, which only the file system itself can do (see
// MemoryFileSystem::refuseRemovals, or an append-only folder).
class FaultFileSystem final : public FileSystem {
 public:
  // The calls that can be made to fail, counted from 1 for each kind since
  // the start: kCreate is createEmpty and createTemporary; kWrite, kSync,
  // kCommit and kDiscard a temporary file's; kRead readSmallFile.
  enum class Call { kCreate, kWrite, kSync, kCommit, kDiscard, kRead };

  // File names and their bytes.
  using Disk = std::map<std::string, std::string>;

  // Wraps `inner`, whose names in `onDisk` hold their bytes on the disk
  // already, as a step file that an earlier game left.
  explicit FaultFileSystem(FileSystem& inner, Disk onDisk = {});
  ~FaultFileSystem() override;

  // Makes calls `first` to `last` of `call` fail with `failure`, and `reason`
  // as the system's words (by default words that fit the failure: a full
  // disk for kOther). A failed call does not reach the file system.
  void fail(Call call, int first, int last, Failure failure = Failure::kOther,
            std::string reason = {});
  void failFrom(Call call, int first, Failure failure = Failure::kOther,
                std::string reason = {}) {
    fail(call, first, kForever, failure, std::move(reason));
  }
  static constexpr int kForever = 1 << 30;
  // Each write takes at most `bytes` bytes (0: no limit).
  void limitWrites(std::size_t bytes) { writeLimit_ = bytes; }
  // Calls `watch` at the start of every call, before it acts: where a power
  // cut can come.
  void beforeEachCall(std::function<void(Call)> watch) {
    watch_ = std::move(watch);
  }

  // How many calls of `call` were made.
  int calls(Call call) const;
  // The names given to createEmpty and createTemporary, in turn.
  std::vector<std::string> created() const;
  // The temporary files made here that live on.
  std::size_t temporaryFiles() const { return live_; }

  // The files a disk could hold if the power were cut now, name and bytes:
  // one listing for each number of directory changes that reached the disk,
  // from none to all.
  std::vector<Disk> disksAfterCut() const;

  // The record the listings are made of, for a check that follows it call by
  // call. Names are numbered in the order they are first seen; a creation
  // has no `from` and a removal no `to`; `file` numbers the file a creation
  // or rename puts under `to`.
  static constexpr std::size_t kNoName = ~std::size_t{0};
  struct Change {
    std::size_t from = kNoName;
    std::size_t to = kNoName;
    std::size_t file = 0;
  };
  const std::vector<Change>& changes() const { return changes_; }
  // The number of a name, given it now if it had none.
  std::size_t nameNumber(const std::string& name);
  // The files under their names before the first change.
  const std::map<std::size_t, std::size_t>& start() const { return start_; }
  // The bytes a power cut leaves of `file`: those it held when last synced.
  // (A file is only ever written at its end, so they are a prefix of all.)
  std::string_view synced(std::size_t file) const {
    return std::string_view(files_[file].bytes).substr(0, files_[file].synced);
  }
  // The files synced so far, once for each sync that worked, in order.
  const std::vector<std::size_t>& syncs() const { return syncs_; }

  // A change another program made beside this one, on the disk at once:
  // `bytes` now under `path`, or nothing.
  void changedBeside(const std::filesystem::path& path,
                     std::optional<std::string> bytes);

  Status createEmpty(const std::filesystem::path& path) override;
  Status readSmallFile(const std::filesystem::path& path, std::size_t limit,
                       std::string& contents) override;
  void pause(std::chrono::milliseconds time) override { inner_.pause(time); }
  long processNumber() override { return inner_.processNumber(); }
  std::filesystem::path pathFromName(const std::string& typed) override {
    return inner_.pathFromName(typed);
  }
  std::string_view textLineBreak() const override {
    return inner_.textLineBreak();
  }
  bool windowsNames() const override { return inner_.windowsNames(); }

 protected:
  Status newTemporary(const std::filesystem::path& path,
                      const std::filesystem::path& target,
                      std::unique_ptr<TemporaryFile>& file) override;

 private:
  friend class FaultTemporaryFile;

  struct Fault {
    Call call;
    int first;
    int last;
    Failure failure;
    std::string reason;
  };
  struct File {
    std::string bytes;
    std::size_t synced = 0;  // how many of the bytes
  };

  static constexpr std::size_t kCalls = 7;

  // Counts a call of `call` and returns the failure set for it, if any.
  Status count(Call call);
  // A new file in the record, holding `bytes` on the disk already.
  std::size_t newFile(std::string bytes);
  std::size_t numberOf(const std::filesystem::path& path) {
    return nameNumber(path.generic_u8string());
  }

  FileSystem& inner_;
  std::vector<Fault> faults_;
  std::array<int, kCalls> calls_{};
  std::size_t writeLimit_ = 0;
  std::function<void(Call)> watch_;
  std::vector<std::size_t> created_;
  std::size_t live_ = 0;

  std::vector<File> files_;
  std::map<std::string, std::size_t> numbers_;
  std::vector<std::string> names_;
  std::map<std::size_t, std::size_t> start_;
  std::vector<Change> changes_;
  std::vector<std::size_t> syncs_;
};

}  // namespace sudoku
