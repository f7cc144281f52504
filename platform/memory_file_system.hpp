#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"

namespace sudoku {

// A file system in memory, for the tests and the fuzzer: files are bytes
// under their names, and any call can be told to fail. Names are taken as
// they are, with no folders but those planted.
class MemoryFileSystem : public FileSystem {
 public:
  // The calls that can be told to fail.
  enum class Call { kCreate, kWrite, kClose, kRename, kRemove };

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

  // Plants a file with `contents`, or a folder (which no call can replace).
  void plantFile(const std::filesystem::path& path, std::string contents);
  void plantFolder(const std::filesystem::path& path);

  // A file's bytes, or nothing if no file stands under the name.
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // Every name that holds something, sorted.
  std::vector<std::string> names() const;
  // The names given to createNew, in turn.
  const std::vector<std::string>& created() const { return created_; }
  // How many files are still open.
  std::size_t openFiles() const { return open_.size(); }

  void setProcessNumber(long number) { processNumber_ = number; }

  Status createNew(const std::filesystem::path& path, bool temporary,
                   Handle& file) override;
  Status write(Handle file, std::string_view data,
               std::size_t& written) override;
  Status close(Handle file) override;
  Status rename(const std::filesystem::path& from,
                const std::filesystem::path& to) override;
  Status remove(const std::filesystem::path& path) override;
  long processNumber() override { return processNumber_; }
  std::uint64_t randomNumber() override { return ++random_ * 7919; }
  std::filesystem::path pathFromConsole(const std::string& typed) override;
  std::string_view textLineBreak() const override { return lineBreak_; }
  bool windowsNames() const override { return windowsNames_; }

 private:
  struct Entry {
    bool folder = false;
    std::shared_ptr<std::string> bytes;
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

  std::string lineBreak_;
  bool windowsNames_;
  std::map<std::string, Entry> entries_;
  std::map<Handle, std::shared_ptr<std::string>> open_;
  Handle nextHandle_ = 3;
  std::vector<Fault> faults_;
  std::map<Call, int> calls_;
  std::vector<std::string> created_;
  std::size_t writeLimit_ = 0;
  long processNumber_ = 4242;
  std::uint64_t random_ = 0;
};

}  // namespace sudoku
