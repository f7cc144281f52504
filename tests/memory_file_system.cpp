/*
 * Keeps files and folders as entries in memory, so that tests can save, read and provoke refusals
 * without a disk. An entry has a kind, a spelling and a shared inode with the bytes and flags; its
 * key is the name, case-folded under Windows' rules. A temporary file creates an entry, holds its
 * inode, appends to it, and then renames the entry over the target or removes it. Calls of hold
 * and letGo must pair up, since the holder count decides when a file marked for deletion goes.
 */
#include "tests/memory_file_system.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>

namespace sudoku {
namespace {

// The longest name a folder takes, in bytes, as on the common file systems.
constexpr std::size_t kLongestName = 255;

Status noSuchFile() {
  return Status(Failure::kNotFound, "No such file or directory");
}

// A file's `bytes` read whole, if they are at most `limit`.
Status readBytes(const std::string& bytes, std::size_t limit,
                 std::string& contents) {
  // A file of exactly `limit` bytes is still read; a larger one leaves `contents` as it was.
  if (bytes.size() > limit) {
    return Status(Failure::kTooLarge, kLargerThanExpected);
  }
  contents = bytes;
  return Status();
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
    const bool twoBytes =
        (byte & 0xE0) == 0xC0 && i + 1 < name.size() &&
        (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80;
    if (!twoBytes) {
      folded += name[i];
      continue;
    }
    // The lead byte gives five bits and the next one six: Ă is C4 82, so (4 << 6) | 2 = 0x102,
    // which the pair rule below turns into 0x103, ă.
    unsigned code = ((byte & 0x1Fu) << 6) |
                    (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
    // 0xD7 is the multiplication sign, which has no lower case.
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) {
      code += 0x20;  // À..Þ
    } else if ((code >= 0x100 && code <= 0x137) ||
               (code >= 0x14A && code <= 0x177) ||
               (code >= 0x218 && code <= 0x21B)) {
      code |= 1u;  // pairs, capital first: Ă ă, Ş ş, Ș ș, Ț ț...
    }
    // Folding keeps the code within two bytes, so the name keeps its length: 0x103 is written back
    // as C4 83. The extra step of i skips the continuation byte already used.
    folded += static_cast<char>(0xC0 | (code >> 6));
    folded += static_cast<char>(0x80 | (code & 0x3F));
    ++i;
  }
  return folded;
}

// Whether `text` is UTF-8, as Windows' conversion takes it: no stray or
// missing continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1Fu;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0Fu;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // The smallest code that needs each length, indexed by that length; 0 and 1 are not reached.
    // C0 AF decodes to 0x2F, below 0x80, so it is refused as overlong.
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

void reserveFor(std::string& bytes, std::size_t more) {
  constexpr std::size_t kStep = 512;  // more than a board
  if (bytes.size() + more > bytes.capacity()) {
    // At least doubling keeps repeated small appends from copying the bytes each time: a full
    // 512-byte buffer that needs one more byte grows to 1024.
    bytes.reserve(std::max({bytes.size() + more, 2 * bytes.capacity(), kStep}));
  }
}

// A temporary file over the primitives of the file system in memory.
class MemoryTemporaryFile final : public TemporaryFile {
 public:
  MemoryTemporaryFile(MemoryFileSystem& files,
                      const std::filesystem::path& path,
                      const std::filesystem::path& target)
      : TemporaryFile(files, path, target),
        files_(files),
        key_(files.key(path)) {}

  // If create fails, the stage stays kNotMade, so the destructor does not remove a file that
  // already stood under this name.
  Status open() {
    if (Status status = files_.create(path(), inode_); !status.ok()) {
      return status;
    }
    files_.hold(*inode_);
    open_ = true;
    stage_ = kOpen;
    return Status();
  }

  // Discards a file that neither a commit nor a discard ended.
  ~MemoryTemporaryFile() override {
    // A failed commit leaves the stage at kOpen, so its file is removed here. After a failed
    // discard the stage is kDiscarded and the removal is not tried again.
    if (stage_ == kOpen) (void)discard();
    close();
  }

  Status write(std::string_view data, std::size_t& written) override {
    // The bytes go to the inode and not through the entry, so writing still works when the name
    // has been taken away meanwhile.
    if (stage_ != kOpen || !open_) return badHandle();
    reserveFor(inode_->bytes, data.size());
    inode_->bytes.append(data);
    written = data.size();
    return Status();
  }

  Status sync() override {
    return stage_ == kOpen && open_ ? Status() : badHandle();
  }

  // POSIX closes the file first; Windows renames it while still holding it.
  Status commit() override {
    if (stage_ != kOpen || !open_) return badHandle();
    const bool windows = files_.windowsNames_;
    if (!windows) close();
    // After a failed rename the stage is still kOpen. With Windows' names the file is also still
    // held, so commit can be called again; otherwise it is closed, and only discard is left.
    if (Status renamed = files_.rename(key_, target()); !renamed.ok()) {
      return renamed;
    }
    // The key must change before the close, because letGo looks the entry up by it to finish a
    // pending deletion.
    key_ = files_.key(target());
    if (windows) close();
    stage_ = kCommitted;
    return Status();
  }

  Status discard() override {
    // Closing comes first: it may complete a pending deletion, and remove then finds no name,
    // which counts as success. While the deletion is pending, remove would be denied.
    close();
    if (stage_ == kCommitted || stage_ == kRemoved) return Status();
    stage_ = kDiscarded;
    const Status removed = files_.remove(key_);
    // A name already gone counts as removed.
    if (!removed.ok() && removed.failure() != Failure::kNotFound) {
      return removed;
    }
    stage_ = kRemoved;
    return Status();
  }

 private:
  // kDiscarded means that a removal was tried but has not succeeded, so another discard tries
  // again; kCommitted and kRemoved are final.
  enum Stage { kNotMade, kOpen, kCommitted, kDiscarded, kRemoved };

  static Status badHandle() {
    return Status(Failure::kOther, "Bad file descriptor");
  }
  void close() {
    if (!open_) return;
    open_ = false;
    files_.letGo(key_, *inode_);
  }

  MemoryFileSystem& files_;
  std::string key_;  // its name as the folder keys it
  // Shared with the entry, so the bytes outlive an entry that is erased or replaced while this
  // file is open.
  std::shared_ptr<MemoryFileSystem::Inode> inode_;
  Stage stage_ = kNotMade;
  bool open_ = false;
};

MemoryFileSystem::MemoryFileSystem(std::string lineBreak, bool windowsNames)
    : lineBreak_(std::move(lineBreak)), windowsNames_(windowsNames) {}

// Names are kept as UTF-8, whatever the platform's narrow strings are.
std::string MemoryFileSystem::key(const std::filesystem::path& path) const {
  return keyOf(path.generic_u8string());
}

std::string MemoryFileSystem::keyOf(std::string name) const {
  return windowsNames_ ? foldCase(name) : name;
}

// Empty when keys are not folded, as the key is then the spelling itself; names() falls back to
// it.
std::string MemoryFileSystem::spelling(std::string name) const {
  return windowsNames_ ? name : std::string();
}

// Looked at as a string: a path's parts would each cost a copy, and the
// fuzzer makes this check at every save.
Status MemoryFileSystem::checkName(std::string_view name) const {
  // Each part between slashes is measured, the last one ending at the size of the name. For "a/b"
  // the parts start at 0 and 2, and start = 4 ends the loop.
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (end - start > kLongestName) {
      return Status(Failure::kOther, "File name too long");
    }
    start = end + 1;
  }
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return Status();
  // Only the direct parent is looked up, as one key: "a/b/c" needs an entry "a/b" that is a
  // folder.
  const auto found = entries_.find(keyOf(std::string(name.substr(0, slash))));
  if (found == entries_.end() || found->second.kind != Kind::kFolder) {
    return noSuchFile();
  }
  return Status();
}

Status MemoryFileSystem::refusedFolder() const {
  return windowsNames_ ? Status(Failure::kDenied, "Access is denied")
                       : Status(Failure::kOther, "Is a directory");
}

std::shared_ptr<MemoryFileSystem::Inode> MemoryFileSystem::newInode() {
  return std::make_shared<Inode>();
}

// Sets up a file or folder without the checks of create: the parent need not exist, and an entry
// with the same key is replaced.
void MemoryFileSystem::plant(const std::filesystem::path& path, Planted what) {
  auto inode = newInode();
  inode->bytes = std::move(what.contents);
  inode->readOnly = what.readOnly;
  inode->unreadable = what.unreadable;
  entries_[key(path)] = {spelling(path.generic_u8string()), what.kind,
                         std::move(inode)};
}

void MemoryFileSystem::takeAway(const std::filesystem::path& path) {
  const auto found = entries_.find(key(path));
  if (found == entries_.end()) return;
  // With Windows' names a held file is only marked. kindOf then reports nothing, but the key stays
  // taken, so create still fails with kExists until the last holder lets go.
  if (windowsNames_ && found->second.inode->holders > 0) {
    found->second.inode->pending = true;
  } else {
    entries_.erase(found);
  }
}

void MemoryFileSystem::hold(Inode& inode) {
  ++inode.holders;
  ++openFiles_;
}

void MemoryFileSystem::letGo(const std::string& key, Inode& inode) {
  --inode.holders;
  --openFiles_;
  if (inode.holders > 0) return;
  // Marked for deletion while held: it goes now.
  const auto found = entries_.find(key);
  // The inode is compared because another file may have been planted under the same key since.
  if (inode.pending && found != entries_.end() &&
      found->second.inode.get() == &inode) {
    entries_.erase(found);
  }
}

void MemoryFileSystem::changeInPlace(const std::filesystem::path& path,
                                     const std::string& contents) {
  const auto found = entries_.find(key(path));
  if (found == entries_.end()) return;
  // Overwrites from the start and keeps the rest: "XY" over "abcd" gives "XYcd". A shorter file
  // grows to the new contents.
  found->second.inode->bytes.replace(0, contents.size(), contents);
}

void MemoryFileSystem::makeUnreadable(const std::filesystem::path& path) {
  const auto found = entries_.find(key(path));
  if (found != entries_.end()) found->second.inode->unreadable = true;
}

std::optional<std::string> MemoryFileSystem::read(
    const std::filesystem::path& path) const {
  // Looks past the unreadable flag and the lease, so tests can see bytes that readSmallFile would
  // refuse.
  const auto found = entries_.find(key(path));
  if (found == entries_.end() || found->second.kind != Kind::kFile) {
    return std::nullopt;
  }
  return found->second.inode->bytes;
}

std::optional<MemoryFileSystem::Kind> MemoryFileSystem::kindOf(
    const std::filesystem::path& path) const {
  const auto found = entries_.find(key(path));
  if (found == entries_.end() || found->second.inode->pending) {
    return std::nullopt;
  }
  return found->second.kind;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all;
  for (const auto& [name, entry] : entries_) {
    all.push_back(entry.name.empty() ? name : entry.name);
  }
  // Ordered by the spellings returned, byte by byte, so "B" comes before "a" although folded keys
  // compare the other way.
  std::sort(all.begin(), all.end());
  return all;
}

Status MemoryFileSystem::create(const std::filesystem::path& path,
                                std::shared_ptr<Inode>& inode) {
  std::string name = path.generic_u8string();
  if (Status status = checkName(name); !status.ok()) return status;
  // The name is moved only when the key is the name itself; with folded keys it is still needed
  // below as the spelling.
  std::string made = windowsNames_ ? foldCase(name) : std::move(name);
  // Anything under the key refuses the creation, be it a folder, a file pending deletion or, with
  // folded keys, a name that differs only in case.
  if (entries_.count(made) != 0) {
    return Status(Failure::kExists, "File exists");
  }
  inode = newInode();
  inode->unreadable = newFilesUnreadable_;
  Entry entry{windowsNames_ ? std::move(name) : std::string(), Kind::kFile,
              inode};
  entries_.emplace(std::move(made), std::move(entry));
  return Status();
}

// Nothing holds the new inode except its entry, so no open file is counted.
Status MemoryFileSystem::createEmpty(const std::filesystem::path& path) {
  std::shared_ptr<Inode> inode;
  return create(path, inode);
}

Status MemoryFileSystem::newTemporary(const std::filesystem::path& path,
                                      const std::filesystem::path& target,
                                      std::unique_ptr<TemporaryFile>& file) {
  return openTemporary<MemoryTemporaryFile>(*this, path, target, file);
}

// `from` is already a key, while `to` is a path whose spelling the entry takes over. Each refusal
// comes before the first change, so a failed rename leaves both names as they were.
Status MemoryFileSystem::rename(const std::string& from,
                                const std::filesystem::path& to) {
  const auto source = entries_.find(from);
  if (source == entries_.end()) return noSuchFile();
  if (source->second.inode->pending) {
    return Status(Failure::kDenied, "Access is denied");
  }
  std::string name = to.generic_u8string();
  if (Status status = checkName(name); !status.ok()) return status;
  std::string moved = keyOf(name);
  const auto target = entries_.find(moved);
  if (source->second.kind == Kind::kFolder ||
      (target != entries_.end() && target->second.kind == Kind::kFolder)) {
    return refusedFolder();
  }
  // Only Windows' rules protect a read-only target; otherwise it is replaced like any file.
  if (windowsNames_ && target != entries_.end() &&
      target->second.inode->readOnly) {
    return Status(Failure::kDenied, "Access is denied");
  }
  // What it replaces goes as a removal would take it.
  if (target != entries_.end() && target != source) entries_.erase(target);
  Entry entry = std::move(source->second);
  entry.name = spelling(std::move(name));
  // The old key goes before the new one is put in. When only the case changes, as from "ion" to
  // "Ion" with folded keys, both are the same key, and erasing afterwards would lose the file.
  entries_.erase(source);
  entries_.insert_or_assign(std::move(moved), std::move(entry));
  return Status();
}

Status MemoryFileSystem::remove(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return noSuchFile();
  if (found->second.kind == Kind::kFolder) return refusedFolder();
  if (found->second.inode->pending) {
    return Status(Failure::kDenied, "Access is denied");
  }
  // Holds the message to refuse with; while it is empty, removals go through.
  if (!refusedRemovals_.empty()) {
    return Status(Failure::kDenied, refusedRemovals_);
  }
  entries_.erase(found);
  return Status();
}

Status MemoryFileSystem::readSmallFile(const std::filesystem::path& path,
                                       std::size_t limit,
                                       std::string& contents) {
  const auto found = entries_.find(key(path));
  if (found == entries_.end()) return noSuchFile();
  const Entry& entry = found->second;
  if (entry.kind != Kind::kFile) {
    return Status(Failure::kNotAFile, kNotARegularFile);
  }
  // The lease covers every file and ends once the pauses add up to it: with 30 ms leased, three
  // pauses of 10 ms let the next read through.
  if (leased_ > waited_) {
    return Status(Failure::kTryAgain, "Resource temporarily unavailable");
  }
  if (entry.inode->unreadable) {
    return Status(Failure::kDenied,
                  windowsNames_ ? "Access is denied" : "Permission denied");
  }
  return readBytes(entry.inode->bytes, limit, contents);
}

// Only adds to the time waited, so tests of retries do not really sleep.
void MemoryFileSystem::pause(std::chrono::milliseconds time) {
  waited_ += time;
}

std::filesystem::path MemoryFileSystem::pathFromName(const std::string& typed) {
  // Bytes that are not UTF-8 have no Windows name, so the path comes back empty; without Windows'
  // names they go on unchecked.
  if (windowsNames_ && !isUtf8(typed)) return {};
  return std::filesystem::u8path(typed);
}

}  // namespace sudoku
