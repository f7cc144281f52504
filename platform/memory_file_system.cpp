#include "platform/memory_file_system.hpp"

#include <algorithm>

namespace sudoku {
namespace {

std::string key(const std::filesystem::path& path) {
  return path.generic_string();
}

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

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::string lineBreak, bool windowsNames)
    : lineBreak_(std::move(lineBreak)), windowsNames_(windowsNames) {}

void MemoryFileSystem::fail(Call call, int first, int last, Failure failure,
                            std::string reason) {
  if (reason.empty()) reason = reasonFor(failure);
  faults_.push_back({call, first, last, failure, std::move(reason)});
}

Status MemoryFileSystem::count(Call call) {
  const int number = ++calls_[call];
  for (const Fault& fault : faults_) {
    if (fault.call == call && number >= fault.first && number <= fault.last) {
      return Status(fault.failure, fault.reason);
    }
  }
  return Status();
}

void MemoryFileSystem::plantFile(const std::filesystem::path& path,
                                 std::string contents) {
  entries_[key(path)] = {false,
                         std::make_shared<std::string>(std::move(contents))};
}

void MemoryFileSystem::plantFolder(const std::filesystem::path& path) {
  entries_[key(path)] = {true, nullptr};
}

std::optional<std::string> MemoryFileSystem::read(
    const std::filesystem::path& path) const {
  const auto found = entries_.find(key(path));
  if (found == entries_.end() || found->second.folder) return std::nullopt;
  return *found->second.bytes;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all;
  for (const auto& [name, entry] : entries_) all.push_back(name);
  return all;  // a map keeps them sorted
}

Status MemoryFileSystem::createNew(const std::filesystem::path& path, bool,
                                   Handle& file) {
  created_.push_back(key(path));
  if (Status status = count(Call::kCreate); !status.ok()) return status;
  if (entries_.count(key(path)) != 0) return failed(Failure::kExists);
  auto bytes = std::make_shared<std::string>();
  entries_[key(path)] = {false, bytes};
  file = nextHandle_++;
  open_[file] = bytes;
  return Status();
}

Status MemoryFileSystem::write(Handle file, std::string_view data,
                               std::size_t& written) {
  if (Status status = count(Call::kWrite); !status.ok()) return status;
  const auto found = open_.find(file);
  if (found == open_.end()) return Status(Failure::kOther, "Bad file number");
  written = writeLimit_ == 0 ? data.size() : std::min(writeLimit_, data.size());
  found->second->append(data.substr(0, written));
  return Status();
}

Status MemoryFileSystem::close(Handle file) {
  // The handle is gone even when the close fails, as on POSIX.
  const bool known = open_.erase(file) != 0;
  if (Status status = count(Call::kClose); !status.ok()) return status;
  return known ? Status() : Status(Failure::kOther, "Bad file number");
}

Status MemoryFileSystem::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  if (Status status = count(Call::kRename); !status.ok()) return status;
  const auto source = entries_.find(key(from));
  if (source == entries_.end()) {
    return Status(Failure::kOther, "No such file or directory");
  }
  const auto target = entries_.find(key(to));
  if (target != entries_.end() && target->second.folder) {
    return Status(Failure::kOther, "Is a directory");
  }
  Entry moved = source->second;
  entries_.erase(source);
  entries_[key(to)] = moved;
  return Status();
}

Status MemoryFileSystem::remove(const std::filesystem::path& path) {
  if (Status status = count(Call::kRemove); !status.ok()) return status;
  const auto found = entries_.find(key(path));
  if (found == entries_.end() || found->second.folder) {
    return Status(Failure::kOther, "No such file or directory");
  }
  entries_.erase(found);
  return Status();
}

std::filesystem::path MemoryFileSystem::pathFromConsole(
    const std::string& typed) {
  return std::filesystem::path(typed);
}

}  // namespace sudoku
