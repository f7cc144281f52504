/*
 * Gives tests a game folder held by a MemoryFileSystem, so that Windows' rules and POSIX ones can
 * both be tried on whichever platform runs the tests. One flag at construction sets the line break
 * and the name rules together, and windowsRules() later asks the file system itself. Names pass
 * through path() both when a thing is planted and when it is looked at, so the two agree on what a
 * name means. A FIFO under Windows rules and a holding program are refused by cannot(), and throw
 * NotHere if asked for anyway.
 */
#include "tests/test_folder.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sudoku::testing {
namespace {

class MemoryFolder final : public TestFolder {
 public:
  explicit MemoryFolder(bool windowsRules)
      : files_(windowsRules ? "\r\n" : "\n", windowsRules) {}

  std::string name() const override {
    return files_.windowsNames() ? "memory, Windows rules"
                                 : "memory, POSIX rules";
  }
  FileSystem& files() override { return files_; }
  bool windowsRules() const override { return files_.windowsNames(); }

  std::optional<std::string> cannot(Need need) const override {
    switch (need) {
      case Need::kHolder:
        return "no other program holds a file in memory";
      case Need::kFifo:
        if (windowsRules()) return "Windows has no FIFOs";
        break;
      case Need::kBytePaths:
        // path::value_type is wchar_t on Windows and char on POSIX, so POSIX rules in memory get
        // names made of bytes only in a POSIX build.
        if (!windowsRules() &&
            std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
          return "this build's paths are UTF-16, not bytes";
        }
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  std::filesystem::path path(const std::string& name) const override {
    return std::filesystem::u8path(name);
  }

  void plant(const std::string& name, Thing thing,
             const std::string& contents) override {
    using Kind = MemoryFileSystem::Kind;
    MemoryFileSystem::Planted planted{Kind::kFile, contents};
    switch (thing) {
      case Thing::kFile:
        break;
      // The file in memory stands for the other name of the file outside.
      case Thing::kHardLinkToFile:
        // The `contents` passed in are dropped: the real folders link to a file with these same
        // bytes, so look() gives "file al altcuiva" in memory too.
        planted.contents = "al altcuiva";
        break;
      case Thing::kFolder:
        // A Planted made from its kind alone drops `contents`, which a folder, a link or a FIFO
        // has no use for.
        planted = {Kind::kFolder};
        break;
      case Thing::kLinkToFile:
      case Thing::kDanglingLink:
        planted = {Kind::kLink};
        break;
      case Thing::kFifo:
        if (windowsRules()) throw NotHere{"Windows has no FIFOs"};
        planted = {Kind::kFifo};
        break;
      case Thing::kReadOnlyFile:
        planted.readOnly = true;
        break;
      case Thing::kUnreadableFile:
        planted.unreadable = true;
        break;
    }
    files_.plant(path(name), planted);
  }

  void takeAway(const std::string& name) override {
    files_.takeAway(path(name));
  }

  std::size_t openFiles() const override { return files_.openFiles(); }

  std::string look(const std::string& name) const override {
    using Kind = MemoryFileSystem::Kind;
    const auto kind = files_.kindOf(path(name));
    if (!kind) return "missing";
    switch (*kind) {
      case Kind::kFolder:
        return "folder";
      case Kind::kLink:
        return "link";
      case Kind::kFifo:
        return "fifo";
      case Kind::kFile:
        break;
    }
    // A file for which read() gives nothing looks like an empty one.
    return "file " + files_.read(path(name)).value_or("");
  }

  std::vector<std::string> names() const override { return files_.names(); }

  void refuseRemovals(bool refuse) override {
    files_.refuseRemovals(refuse ? "Operation not permitted" : "");
  }

  void holdFor(const std::string&, int) override {
    throw NotHere{"no other program holds a file in memory"};
  }

 private:
  MemoryFileSystem files_;
};

}  // namespace

std::unique_ptr<TestFolder> memoryFolder(bool windowsRules) {
  return std::make_unique<MemoryFolder>(windowsRules);
}

}  // namespace sudoku::testing
