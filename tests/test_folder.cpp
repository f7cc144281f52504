#include "tests/test_folder.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/memory_file_system.hpp"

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
        planted.contents = "al altcuiva";
        break;
      case Thing::kFolder:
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

  // Files in memory have no times to put back.
  void changeInPlace(const std::string& name, const std::string& contents,
                     bool) override {
    files_.changeInPlace(path(name), contents);
  }

  void makeUnreadable(const std::string& name) override {
    files_.makeUnreadable(path(name));
  }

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
