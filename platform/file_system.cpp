#include "platform/file_system.hpp"

#include <random>
#include <string>

#include "platform/write_loop.hpp"

namespace sudoku {
namespace {

// Names tried for the temporary file before a save gives up.
constexpr int kNameAttempts = 16;
// Random temporary names have this many decimal digits at most.
constexpr std::uint64_t kRandomNames = 1000000000000;

// `text` with each "\n" written as `lineBreak`.
std::string withLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') {
      converted += lineBreak;
    } else {
      converted += c;
    }
  }
  return converted;
}

// Writes the whole of `data` to `file`, again after a partial write or an
// interrupted one.
Status writeAll(FileSystem& files, Handle file, std::string_view data) {
  return writeLoop(
      data,
      [&](std::string_view rest, std::size_t& written) {
        return files.write(file, rest, written);
      },
      // A file is never waited on: one that is not ready fails the write.
      [] { return Status(Failure::kOther, "the file is not ready"); });
}

}  // namespace

std::uint64_t FileSystem::randomNumber() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

File::~File() {
  if (handle_ != kNoHandle) (void)files_.close(handle_);
}

Status File::close() {
  const Handle handle = handle_;
  handle_ = kNoHandle;
  return files_.close(handle);
}

std::filesystem::path temporaryName(FileSystem& files,
                                    const std::filesystem::path& target,
                                    int attempt) {
  std::filesystem::path name = target;
  if (attempt == 0) {
    name += "." + std::to_string(files.processNumber()) + ".tmp";
  } else {
    // Another file took the name: someone else's choice, so go where no one
    // can guess.
    name += "." + std::to_string(files.randomNumber() % kRandomNames) + ".tmp";
  }
  return name;
}

Saved replaceFile(FileSystem& files, const std::filesystem::path& target,
                  std::string_view text) {
  const std::string_view lineBreak = files.textLineBreak();
  std::string converted;
  if (lineBreak != "\n") {
    converted = withLineBreaks(text, lineBreak);
    text = converted;
  }
  Status status(Failure::kExists, "every temporary name tried was taken");
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temporary =
        temporaryName(files, target, attempt);
    Handle handle = kNoHandle;
    status = files.createNew(temporary, /*temporary=*/true, handle);
    if (status.failure() == Failure::kExists) continue;
    if (!status.ok()) return {status, {}, {}};

    File file(files, handle);
    status = writeAll(files, handle, text);
    // Closed whatever the write did, and checked: a close can lose data.
    if (Status closed = file.close(); status.ok()) status = closed;
    if (status.ok()) status = files.rename(temporary, target);
    if (status.ok()) return {};
    if (Status removed = files.remove(temporary); !removed.ok()) {
      return {status, temporary, removed};
    }
    return {status, {}, {}};
  }
  return {status, {}, {}};
}

}  // namespace sudoku
