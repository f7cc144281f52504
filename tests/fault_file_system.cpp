/*
 * Counts the calls it wraps, fails the chosen ones before they reach the wrapped file system, and
 * records what the successful ones change. The record is a set of tables joined by index: names,
 * file contents and an ordered list of directory changes. A temporary file writes into its
 * wrapper's tables through a reference, so the wrapper must outlive it. The possible disks after a
 * power cut are found by replaying the changes over the starting names.
 */
#include "tests/fault_file_system.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "tests/memory_file_system.hpp"

namespace sudoku {
namespace {

const char* reasonFor(Failure failure) {
  switch (failure) {
    case Failure::kExists:
      return "File exists";
    case Failure::kNotFound:
      return "No such file or directory";
    case Failure::kDenied:
      return "Permission denied";
    case Failure::kInterrupted:
      return "Interrupted system call";
    case Failure::kTryAgain:
      return "Resource temporarily unavailable";
    default:
      return "No space left on device";
  }
}

}  // namespace

// A temporary file of the wrapped file system, whose calls pass through the
// wrapper.
class FaultTemporaryFile final : public TemporaryFile {
 public:
  // The base is built before the members, so it reads `inner` while it still holds the file; only
  // then is it moved into `inner_`.
  FaultTemporaryFile(FaultFileSystem& files,
                     std::unique_ptr<TemporaryFile> inner, std::size_t file,
                     std::size_t name, std::size_t target)
      : TemporaryFile(files, inner->path(), inner->target()),
        files_(files),
        inner_(std::move(inner)),
        file_(file),
        name_(name),
        target_(target) {
    ++files_.live_;
  }

  // Discards a file that neither a commit nor a discard ended.
  ~FaultTemporaryFile() override {
    // A failed commit leaves `ended_` false, so its file is still discarded here.
    if (!ended_) (void)discard();
    --files_.live_;
  }

  // With a limit of 4, a write of 10 bytes passes on 4, and the caller must send the rest. Only
  // the bytes reported as written join the record, and they stay unsynced until the next sync.
  Status write(std::string_view data, std::size_t& written) override {
    if (Status status = files_.count(Call::kWrite); !status.ok()) return status;
    if (files_.writeLimit_ != 0) {
      data = data.substr(0, std::min(files_.writeLimit_, data.size()));
    }
    Status status = inner_->write(data, written);
    if (status.ok()) {
      std::string& bytes = files_.files_[file_].bytes;
      reserveFor(bytes, written);
      bytes.append(data.substr(0, written));
    }
    return status;
  }

  Status sync() override {
    if (Status status = files_.count(Call::kSync); !status.ok()) return status;
    Status status = inner_->sync();
    if (status.ok()) {
      // If 10 bytes are synced and 5 more written, a cut keeps the first 10.
      files_.files_[file_].synced = files_.files_[file_].bytes.size();
      files_.syncs_.push_back(file_);
    }
    return status;
  }

  Status commit() override {
    if (Status status = files_.count(Call::kCommit); !status.ok()) {
      return status;
    }
    Status status = inner_->commit();
    if (status.ok()) {
      ended_ = committed_ = true;
      // The rename is recorded even if the file was never synced, so a listing can then show the
      // target without its unsynced bytes.
      files_.changes_.push_back({name_, target_, file_});
    }
    return status;
  }

  Status discard() override {
    (void)files_.count(Call::kDiscard);  // never failed here
    // Set before the attempt, so the destructor doesn't try again after a refused removal.
    ended_ = true;
    Status status = inner_->discard();
    // After a commit the temporary name is already gone from the record, and a second removal
    // would add a change that never happened.
    if (status.ok() && !committed_ && !removed_) {
      removed_ = true;
      files_.changes_.push_back({name_, FaultFileSystem::kNoName, 0});
    }
    return status;
  }

 private:
  using Call = FaultFileSystem::Call;

  FaultFileSystem& files_;
  std::unique_ptr<TemporaryFile> inner_;
  std::size_t file_;
  // The numbers of its name and its target's, in the record.
  std::size_t name_;
  std::size_t target_;
  bool ended_ = false;
  bool committed_ = false;
  bool removed_ = false;
};

FaultFileSystem::FaultFileSystem(FileSystem& inner, Disk onDisk)
    : inner_(inner) {
  for (auto& [path, bytes] : onDisk) {
    start_[nameNumber(path)] = newFile(std::move(bytes));
  }
}

FaultFileSystem::~FaultFileSystem() = default;

void FaultFileSystem::fail(Call call, int first, int last, Failure failure,
                           std::string reason) {
  // `discard` ignores what `count` returns, so a fault set for it would silently do nothing.
  if (call == Call::kDiscard) {
    throw std::invalid_argument(
        "a removal fails in the file system itself, not in its wrapper");
  }
  if (reason.empty()) reason = reasonFor(failure);
  faults_.push_back({call, first, last, failure, std::move(reason)});
}

// The watcher runs before the number goes up, so `calls` read inside it leaves out the current
// call. Failed calls count too: with faults from 2 to 3, the second and third fail and the fourth
// passes. Where ranges overlap, the fault added first wins.
Status FaultFileSystem::count(Call call) {
  if (watch_) watch_(call);
  const int number = ++calls_[static_cast<std::size_t>(call)];
  for (const Fault& fault : faults_) {
    if (fault.call == call && number >= fault.first && number <= fault.last) {
      return Status(fault.failure, fault.reason);
    }
  }
  return Status();
}

int FaultFileSystem::calls(Call call) const {
  return calls_[static_cast<std::size_t>(call)];
}

std::size_t FaultFileSystem::nameNumber(const std::string& name) {
  // A new name gets the next index of `names_`, so the number also finds the name again; a known
  // name keeps its number.
  const auto [found, added] = numbers_.try_emplace(name, names_.size());
  if (added) names_.push_back(name);
  return found->second;
}

std::size_t FaultFileSystem::newFile(std::string bytes) {
  const std::size_t synced = bytes.size();
  files_.push_back({std::move(bytes), synced});
  return files_.size() - 1;
}

std::vector<std::string> FaultFileSystem::created() const {
  std::vector<std::string> tried;
  for (const std::size_t name : created_) tried.push_back(names_[name]);
  return tried;
}

void FaultFileSystem::changedBeside(const std::filesystem::path& path,
                                    std::optional<std::string> bytes) {
  if (bytes) {
    changes_.push_back({kNoName, numberOf(path), newFile(std::move(*bytes))});
  } else {
    changes_.push_back({numberOf(path), kNoName, 0});
  }
}

// Take an old S on the disk, then a temporary T created, synced and renamed to S. The listings are
// old S alone, old S with T, and new S alone. Each shows files as synced at the time of this call,
// even in the listings for earlier changes.
std::vector<FaultFileSystem::Disk> FaultFileSystem::disksAfterCut() const {
  std::map<std::size_t, std::size_t> state = start_;
  const auto listing = [&] {
    Disk disk;
    for (const auto& [name, file] : state) {
      disk[names_[name]] = synced(file);
    }
    return disk;
  };
  std::vector<Disk> disks{listing()};
  for (const Change& change : changes_) {
    if (change.from != kNoName) state.erase(change.from);
    if (change.to != kNoName) state[change.to] = change.file;
    disks.push_back(listing());
  }
  return disks;
}

Status FaultFileSystem::createEmpty(const std::filesystem::path& path) {
  const std::size_t name = numberOf(path);
  // Noted before the call can fail, so `created` also lists refused names.
  created_.push_back(name);
  if (Status status = count(Call::kCreate); !status.ok()) return status;
  Status status = inner_.createEmpty(path);
  if (status.ok()) changes_.push_back({kNoName, name, newFile({})});
  return status;
}

Status FaultFileSystem::newTemporary(const std::filesystem::path& path,
                                     const std::filesystem::path& target,
                                     std::unique_ptr<TemporaryFile>& file) {
  const std::size_t name = numberOf(path);
  created_.push_back(name);
  if (Status status = count(Call::kCreate); !status.ok()) return status;
  std::unique_ptr<TemporaryFile> inner;
  if (Status status = inner_.createTemporary(path, target, inner);
      !status.ok()) {
    return status;
  }
  // Recorded only once the inner file exists, starting empty with nothing synced.
  const std::size_t made = newFile({});
  changes_.push_back({kNoName, name, made});
  file = std::make_unique<FaultTemporaryFile>(*this, std::move(inner), made,
                                              name, numberOf(target));
  return Status();
}

Status FaultFileSystem::readSmallFile(const std::filesystem::path& path,
                                      std::size_t limit,
                                      std::string& contents) {
  if (Status status = count(Call::kRead); !status.ok()) return status;
  return inner_.readSmallFile(path, limit, contents);
}

}  // namespace sudoku
