/*
 * Keeps a file system in maps: entries_ holds what stands under each key now, and an entry shares
 * its inode, with current and last synced bytes, with the handles open on it. A primitive first
 * passes through count(), where a watcher runs and a planned fault can stop it before it touches
 * names or bytes. Creations, renames and removals that succeed are also appended to changes_, and
 * disksAfterCut() replays that list over the planted entries to show what a power cut could leave.
 * MemoryTemporaryFile carries a save through the same primitives, so faults and cuts reach it too.
 */
#include "platform/memory_file_system.hpp"

#include <algorithm>

namespace sudoku {
namespace {

// The longest name a folder takes, in bytes, as on the common file systems.
constexpr std::size_t kLongestName = 255;

// Failures without a case of their own, kOther among them, get the full-disk words.
const char* reasonFor(Failure failure) {
  switch (failure) {
    case Failure::kExists:
      return "File exists";
    case Failure::kInterrupted:
      return "Interrupted system call";
    case Failure::kTryAgain:
      return "Resource temporarily unavailable";
    default:
      return "No space left on device";
  }
}

Status failed(Failure failure) { return Status(failure, reasonFor(failure)); }

Status badHandle() { return Status(Failure::kOther, "Bad file descriptor"); }
Status noSuchFile() {
  return Status(Failure::kOther, "No such file or directory");
}

// The lower-case form of a letter as Windows folds names, for ASCII and the
// two-byte UTF-8 letters of Latin-1 and Latin Extended-A and B, which hold
// every Romanian letter (ă, â, î, ș, ț, and ş, ţ).
std::string foldCase(const std::string& name) {
  std::string folded;
  folded.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded += static_cast<char>(byte - 'A' + 'a');
      continue;
    }
    // A lead byte counts only with a continuation byte after it, so a name cut short is not read
    // past its end. Longer sequences and stray bytes are copied unchanged.
    const bool twoBytes =
        (byte & 0xE0) == 0xC0 && i + 1 < name.size() &&
        (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80;
    if (!twoBytes) {
      folded += name[i];
      continue;
    }
    // Worked through for Ă, bytes C4 82: 4 << 6 | 2 gives 0x102, the pair rule below makes it
    // 0x103, and it is written back as C4 83, which is ă.
    unsigned code = ((byte & 0x1Fu) << 6) |
                    (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
    // 0xD7 is the multiplication sign, not a letter, and adding 0x20 would merge it with the
    // division sign.
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) {
      code += 0x20;  // À..Þ
    } else if ((code >= 0x100 && code <= 0x137) ||
               (code >= 0x14A && code <= 0x177) ||
               (code >= 0x218 && code <= 0x21B)) {
      // Capitals are even here and their small letters one higher, so setting the last bit leaves
      // a small letter as it is. The ranges skip stretches such as 0x139 to 0x148, where capitals
      // are odd and this would join different letters.
      code |= 1u;  // pairs, capital first: Ă ă, Ş ş, Ș ș, Ț ț...
    }
    folded += static_cast<char>(0xC0 | (code >> 6));
    folded += static_cast<char>(0x80 | (code & 0x3F));
    // Steps over the continuation byte; the loop's own increment passes the lead byte.
    ++i;
  }
  return folded;
}

}  // namespace

// A temporary file over the primitives above.
class MemoryTemporaryFile : public TemporaryFile {
 public:
  MemoryTemporaryFile(MemoryFileSystem& files,
                      const std::filesystem::path& path,
                      const std::filesystem::path& target, Handle handle)
      : TemporaryFile(files, path, target), files_(files), handle_(handle) {}

  ~MemoryTemporaryFile() override {
    if (handle_ != kNoHandle || exists_) (void)discard();
  }

  Status write(std::string_view data, std::size_t& written) override {
    return files_.write(handle_, data, written);
  }

  Status sync() override { return files_.sync(handle_); }

  // The close comes first, so a failed one leaves the target untouched. exists_ is cleared only
  // after the rename succeeds; until then the temporary name still has to be discarded.
  Status commit() override {
    if (Status closed = closeFile(); !closed.ok()) return closed;
    if (Status renamed = files_.rename(path(), target()); !renamed.ok()) {
      return renamed;
    }
    exists_ = false;
    return Status();
  }

  // A failed close is ignored, since the contents are being thrown away. After a commit there is
  // nothing left to remove, and after a failed removal exists_ stays true, so a later call tries
  // again.
  Status discard() override {
    (void)closeFile();
    if (!exists_) return Status();
    if (Status removed = files_.remove(path()); !removed.ok()) return removed;
    exists_ = false;
    return Status();
  }

 private:
  // The handle is forgotten before the close is attempted, so a close that fails is not made, or
  // counted, a second time by discard().
  Status closeFile() {
    if (handle_ == kNoHandle) return Status();
    const Handle handle = handle_;
    handle_ = kNoHandle;
    return files_.close(handle);
  }

  // The base class keeps its own reference private and typed as FileSystem, which has no write,
  // sync or rename.
  MemoryFileSystem& files_;
  Handle handle_;
  // Whether path() still names this file; true from the start because the file is created before
  // this object.
  bool exists_ = true;
};

MemoryFileSystem::MemoryFileSystem(std::string lineBreak, bool windowsNames)
    : lineBreak_(std::move(lineBreak)), windowsNames_(windowsNames) {}

// For example, fail(Call::kWrite, 2, 3) lets the first write through, fails the second and third,
// and lets the fourth through.
void MemoryFileSystem::fail(Call call, int first, int last, Failure failure,
                            std::string reason) {
  if (reason.empty()) reason = reasonFor(failure);
  faults_.push_back({call, first, last, failure, std::move(reason)});
}

// The watcher runs before the number goes up and before any fault is looked for. Calls that fail
// are counted too, and where ranges overlap the fault added first wins.
Status MemoryFileSystem::count(Call call) {
  if (watch_) watch_(call);
  const int number = ++calls_[call];
  for (const Fault& fault : faults_) {
    if (fault.call == call && number >= fault.first && number <= fault.last) {
      return Status(fault.failure, fault.reason);
    }
  }
  return Status();
}

// Names are kept as UTF-8, whatever the platform's narrow strings are.
std::string MemoryFileSystem::key(const std::filesystem::path& path) const {
  const std::string name = path.generic_u8string();
  return windowsNames_ ? foldCase(name) : name;
}

// The length limit applies to each part of the path, not to the whole. Only the direct parent is
// looked up, and an empty one, the working folder, needs no entry.
Status MemoryFileSystem::checkName(const std::filesystem::path& path) const {
  for (const auto& part : path) {
    if (part.generic_u8string().size() > kLongestName) {
      return Status(Failure::kOther, "File name too long");
    }
  }
  const std::filesystem::path folder = path.parent_path();
  if (folder.empty()) return Status();
  const auto found = entries_.find(key(folder));
  if (found == entries_.end() || !found->second.folder) return noSuchFile();
  return Status();
}

// What each system says when asked to remove or replace a folder as a file.
Status MemoryFileSystem::refusedFolder() const {
  return Status(Failure::kOther,
                windowsNames_ ? "Access is denied" : "Is a directory");
}

// Planted things are on the disk already: no power cut loses them.
void MemoryFileSystem::plant(const std::filesystem::path& path,
                             const Entry& entry) {
  // planted_ is where a full replay starts; onDisk_ needs the entry as well, since it is rebuilt
  // from planted_ only when a listing reaches further back.
  entries_[key(path)] = entry;
  planted_[key(path)] = entry;
  onDisk_[key(path)] = entry;
}

void MemoryFileSystem::plantFile(const std::filesystem::path& path,
                                 std::string contents) {
  auto inode = std::make_shared<Inode>(Inode{contents, contents});
  plant(path, {path.generic_u8string(), false, std::move(inode)});
}

void MemoryFileSystem::plantFolder(const std::filesystem::path& path) {
  // A folder has no inode, so code that reaches for one must check `folder` first.
  plant(path, {path.generic_u8string(), true, nullptr});
}

// Does not go through count(), so looking at a file neither shifts the call numbers nor meets a
// fault. The bytes are the current ones, synced or not.
std::optional<std::string> MemoryFileSystem::read(
    const std::filesystem::path& path) const {
  const auto found = entries_.find(key(path));
  if (found == entries_.end() || found->second.folder) return std::nullopt;
  return found->second.inode->bytes;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all;
  for (const auto& [name, entry] : entries_) all.push_back(entry.name);
  // The map is ordered by key, which may be case-folded, while the result is ordered by the names
  // as given.
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<MemoryFileSystem::Disk> MemoryFileSystem::disksAfterCut(
    std::size_t latest) const {
  // The number of changes taken as surely on the disk. With 5 changes and `latest` 2 it is 3,
  // giving listings after 3, 4 and 5 changes. The comparison also keeps the unsigned subtraction
  // from wrapping.
  const std::size_t first =
      latest >= changes_.size() ? 0 : changes_.size() - latest;
  // The cache only moves forward, because an applied change does not keep what it erased or
  // replaced.
  if (first < settled_) {
    // Asked further back than the cache: replayed from what was planted.
    onDisk_ = planted_;
    settled_ = 0;
  }
  for (; settled_ < first; ++settled_) {
    const DirectoryChange& change = changes_[settled_];
    // Erasing comes before inserting: a rename that changes only case under Windows rules has the
    // same key on both sides, and the other order would lose the file.
    if (!change.from.empty()) onDisk_.erase(change.from);
    if (!change.to.empty()) onDisk_[change.to] = change.entry;
  }
  // The rest is listed through pointers: a cut is looked for at every call.
  std::map<std::string_view, const Entry*> state;
  for (const auto& [name, entry] : onDisk_) state.emplace(name, &entry);
  const auto files = [&state] {
    Disk disk;
    for (const auto& [name, entry] : state) {
      // A file created but never synced is listed with no bytes. The bytes are those synced by
      // now, even in a listing that stops at an earlier change.
      if (!entry->folder) disk.emplace(entry->name, entry->inode->synced);
    }
    return disk;
  };
  std::vector<Disk> disks{files()};
  for (std::size_t i = first; i < changes_.size(); ++i) {
    const DirectoryChange& change = changes_[i];
    if (!change.from.empty()) state.erase(change.from);
    if (!change.to.empty()) state[change.to] = &change.entry;
    disks.push_back(files());
  }
  return disks;
}

Status MemoryFileSystem::create(const std::filesystem::path& path,
                                Handle& file) {
  // Recorded before anything can fail, so refused attempts show up in created() too.
  created_.push_back(path.generic_u8string());
  if (Status status = count(Call::kCreate); !status.ok()) return status;
  if (Status status = checkName(path); !status.ok()) return status;
  if (entries_.count(key(path)) != 0) return failed(Failure::kExists);
  const Entry entry{path.generic_u8string(), false, std::make_shared<Inode>()};
  entries_[key(path)] = entry;
  // An empty `from` marks a creation.
  changes_.push_back({{}, key(path), entry});
  file = nextHandle_++;
  open_[file] = entry.inode;
  return Status();
}

Status MemoryFileSystem::createNew(const std::filesystem::path& path,
                                   Handle& file) {
  return create(path, file);
}

Status MemoryFileSystem::newTemporary(const std::filesystem::path& path,
                                      const std::filesystem::path& target,
                                      std::unique_ptr<TemporaryFile>& file) {
  Handle handle = kNoHandle;
  if (Status status = create(path, handle); !status.ok()) return status;
  file = std::make_unique<MemoryTemporaryFile>(*this, path, target, handle);
  return Status();
}

Status MemoryFileSystem::write(Handle file, std::string_view data,
                               std::size_t& written) {
  if (Status status = count(Call::kWrite); !status.ok()) return status;
  const auto found = open_.find(file);
  if (found == open_.end()) return badHandle();
  // A limit of 0 means no limit. With a limit of 4, a write of 10 bytes takes 4, and the caller
  // has to offer the other 6 again.
  written = writeLimit_ == 0 ? data.size() : std::min(writeLimit_, data.size());
  found->second->bytes.append(data.substr(0, written));
  return Status();
}

Status MemoryFileSystem::sync(Handle file) {
  if (Status status = count(Call::kSync); !status.ok()) return status;
  const auto found = open_.find(file);
  if (found == open_.end()) return badHandle();
  found->second->synced = found->second->bytes;
  return Status();
}

Status MemoryFileSystem::close(Handle file) {
  // The handle is gone even when the close fails, as on POSIX.
  const bool known = open_.erase(file) != 0;
  if (Status status = count(Call::kClose); !status.ok()) return status;
  return known ? Status() : badHandle();
}

Status MemoryFileSystem::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  if (Status status = count(Call::kRename); !status.ok()) return status;
  const auto source = entries_.find(key(from));
  if (source == entries_.end()) return noSuchFile();
  if (Status status = checkName(to); !status.ok()) return status;
  const auto target = entries_.find(key(to));
  if (source->second.folder ||
      (target != entries_.end() && target->second.folder)) {
    return refusedFolder();
  }
  // Copied before the erase, which invalidates `source`. A replaced target's inode lives on in
  // planted_ or changes_, so listings from before the rename can still show its old text.
  Entry moved = source->second;
  moved.name = to.generic_u8string();
  entries_.erase(source);
  entries_[key(to)] = moved;
  changes_.push_back({key(from), key(to), moved});
  return Status();
}

Status MemoryFileSystem::remove(const std::filesystem::path& path) {
  if (Status status = count(Call::kRemove); !status.ok()) return status;
  const auto found = entries_.find(key(path));
  if (found == entries_.end()) return noSuchFile();
  if (found->second.folder) return refusedFolder();
  entries_.erase(found);
  // An empty `to` marks a removal. Handles still open on the file keep its inode and go on
  // working.
  changes_.push_back({key(path), {}, {}});
  return Status();
}

Status MemoryFileSystem::readSmallFile(const std::filesystem::path& path,
                                       std::size_t limit,
                                       std::string& contents) {
  if (Status status = count(Call::kRead); !status.ok()) return status;
  const auto found = entries_.find(key(path));
  if (found == entries_.end()) return noSuchFile();
  if (found->second.folder) return refusedFolder();
  // A file of exactly `limit` bytes is still read; on any failure `contents` is left as it was.
  if (found->second.inode->bytes.size() > limit) {
    return Status(Failure::kOther, "larger than expected");
  }
  contents = found->second.inode->bytes;
  return Status();
}

std::filesystem::path MemoryFileSystem::pathFromConsole(
    const std::string& typed) {
  return std::filesystem::u8path(typed);
}

}  // namespace sudoku
