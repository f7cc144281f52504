#include "platform/file_system.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "platform/write_loop.hpp"

namespace sudoku {
namespace {

// Names tried for the temporary file before a save gives up.
constexpr int kNameAttempts = 16;

// `text` with each "\n" written as `lineBreak`: itself where that is "\n",
// else converted into `storage`, so that a save copies nothing on POSIX.
std::string_view withLineBreaks(std::string_view text,
                                std::string_view lineBreak,
                                std::string& storage) {
  if (lineBreak == "\n") return text;
  storage.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') {
      storage += lineBreak;
    } else {
      storage += c;
    }
  }
  return storage;
}

// Writes the whole of `data` to `file`, again after a partial write or an
// interrupted one.
Status writeAll(TemporaryFile& file, std::string_view data) {
  return writeLoop(
      data,
      [&](std::string_view rest, std::size_t& written) {
        return file.write(rest, written);
      },
      // A file is never waited on: one that is not ready fails the write.
      [] { return Status(Failure::kOther, kFileNotReady); });
}

}  // namespace

TemporaryFile::TemporaryFile(FileSystem& files, std::filesystem::path path,
                             std::filesystem::path target)
    : files_(files), path_(std::move(path)), target_(std::move(target)) {
  ++files_.temporaries_;
}

TemporaryFile::~TemporaryFile() { --files_.temporaries_; }

Status FileSystem::createTemporary(const std::filesystem::path& path,
                                   const std::filesystem::path& target,
                                   std::unique_ptr<TemporaryFile>& file) {
  // The signal guard and the console's interrupt watch one file at a time.
  if (temporaries_ != 0) {
    return Status(Failure::kOther, kAnotherTemporaryOpen);
  }
  return newTemporary(path, target, file);
}

std::filesystem::path temporaryName(FileSystem& files,
                                    const std::filesystem::path& target,
                                    int attempt) {
  std::filesystem::path name = target;
  name += "." + std::to_string(files.processNumber());
  if (attempt != 0) name += "-" + std::to_string(attempt);
  name += ".tmp";
  return name;
}

SaveResult replaceFile(FileSystem& files, const std::filesystem::path& target,
                       std::string_view text) {
  std::string storage;
  const std::string_view converted =
      withLineBreaks(text, files.textLineBreak(), storage);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::unique_ptr<TemporaryFile> file;
    Status status = files.createTemporary(temporaryName(files, target, attempt),
                                          target, file);
    if (status.failure() == Failure::kExists) continue;
    if (!status.ok()) return {status, std::nullopt};

    status = writeAll(*file, converted);
    // Synced before the commit that makes it current: after a power cut the
    // target is then a whole text, never one whose data had not reached the
    // disk yet.
    if (status.ok()) status = file->sync();
    if (status.ok()) status = file->commit();
    if (status.ok()) return {};
    if (Status removed = file->discard(); !removed.ok()) {
      return {status, LeftBehind{std::move(file), removed}};
    }
    return {status, std::nullopt};
  }
  return {Status(Failure::kExists, kAllNamesTaken), std::nullopt};
}

Status readBack(FileSystem& files, const std::filesystem::path& path,
                std::string_view text, bool& holds) {
  std::string storage;
  const std::string_view expected =
      withLineBreaks(text, files.textLineBreak(), storage);
  std::string contents;
  Status status;
  // Waited on as a blocking reader would be: a program that holds a lease
  // on the file, or a Windows program that holds it, is let go soon.
  for (auto waited = std::chrono::milliseconds(0);; waited += kReadBackPause) {
    status = files.readSmallFile(path, expected.size(), contents);
    if (status.failure() != Failure::kTryAgain || waited >= kReadBackWait) {
      break;
    }
    files.pause(kReadBackPause);
  }
  holds = status.ok() && contents == expected;
  if (status.failure() == Failure::kTooLarge) return Status();
  return status;
}

void FileSystem::pause(std::chrono::milliseconds time) {
  std::this_thread::sleep_for(time);
}

}  // namespace sudoku
