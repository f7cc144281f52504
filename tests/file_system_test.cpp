#include "board/file_system.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::listFolder;
using testing::readFile;
using testing::ScopedTempDir;

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

mode_t permissions(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// What may stand under a name before the game takes it, each planted at
// `name` in the game's folder, with a file outside it that a link reaches.
struct Planted {
  const char* what;
  std::function<void(const fs::path& name, const fs::path& outside)> plant;
};

const Planted kPlanted[] = {
    {"a file",
     [](const fs::path& name, const fs::path&) {
       std::ofstream(name) << "continut vechi";
     }},
    {"a hard link",
     [](const fs::path& name, const fs::path& outside) {
       fs::create_hard_link(outside, name);
     }},
    {"a link to a file outside",
     [](const fs::path& name, const fs::path& outside) {
       fs::create_symlink(outside, name);
     }},
    {"a dangling link",
     [](const fs::path& name, const fs::path& outside) {
       fs::create_symlink(outside.parent_path() / "absent", name);
     }},
    {"a FIFO",
     [](const fs::path& name, const fs::path&) {
       ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
     }},
    {"a folder",
     [](const fs::path& name, const fs::path&) { fs::create_directory(name); }},
};

// Everything about a name that a write through it would change.
std::string describe(const fs::path& path) {
  const auto status = fs::symlink_status(path);
  std::string text = std::to_string(static_cast<int>(status.type()));
  if (fs::is_symlink(status)) text += " -> " + fs::read_symlink(path).string();
  if (fs::is_regular_file(status)) text += " " + readFile(path);
  return text;
}

class Planting : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(outsideFile()) << "al altcuiva"; }
  fs::path outsideFile() const { return outside_.path() / "file"; }
  // The outside folder holds its file, unchanged, and nothing else.
  void expectOutsideUntouched() const {
    EXPECT_EQ(listFolder(outside_.path()), std::vector<std::string>{"file"});
    EXPECT_EQ(readFile(outsideFile()), "al altcuiva");
  }

  ScopedTempDir outside_;
};

TEST_F(Planting, NewFileIsCreatedOnlyUnderAFreeName) {
  for (const auto& planted : kPlanted) {
    SCOPED_TRACE(planted.what);
    ScopedTempDir folder;
    const fs::path name = folder.path() / "Ana";
    planted.plant(name, outsideFile());
    const std::string before = describe(name);
    EXPECT_FALSE(createNewFile(name));
    EXPECT_EQ(describe(name), before);
    EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{"Ana"});
    expectOutsideUntouched();
  }
  ScopedTempDir folder;
  ASSERT_TRUE(createNewFile(folder.path() / "Ana"));
  EXPECT_EQ(readFile(folder.path() / "Ana"), "");
  EXPECT_EQ(permissions(folder.path() / "Ana"), 0666 & ~currentUmask());
}

// Whatever holds the name a save would take first is passed over, untouched,
// and leaks nothing into the saved file.
TEST_F(Planting, SaveTakesNoNameInUse) {
  for (const auto& planted : kPlanted) {
    SCOPED_TRACE(planted.what);
    ScopedTempDir folder;
    const fs::path target = folder.path() / "WriteEasy.txt";
    const fs::path taken = firstTemporaryName(target);
    planted.plant(taken, outsideFile());
    const std::string before = describe(taken);
    std::ofstream(target) << "o tabla veche, mai lunga decat cea noua";
    ASSERT_TRUE(replaceFile(target, "tabla noua"));
    EXPECT_EQ(readFile(target), "tabla noua");
    EXPECT_EQ(describe(taken), before);
    EXPECT_EQ(
        listFolder(folder.path()),
        (std::vector<std::string>{"WriteEasy.txt", taken.filename().string()}));
    expectOutsideUntouched();
  }
}

// The file itself as a link: the link is replaced, never written through.
TEST_F(Planting, SaveReplacesALinkNotItsTarget) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  fs::create_symlink(outsideFile(), target);
  ASSERT_TRUE(replaceFile(target, "tabla"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(readFile(target), "tabla");
  EXPECT_EQ(permissions(target), 0666 & ~currentUmask());
  expectOutsideUntouched();
}

// Run in a child process, so that the limit and the ignored SIGXFSZ stay
// there: a write cut short by a file-size limit fails the save, the old file
// stays and no temporary file is left.
TEST(FileSystem, SaveCutShortLeavesTheOldFile) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  std::ofstream(target) << "vechi";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    guardSaves();
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(replaceFile(target, std::string(346, 'x')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(readFile(target), "vechi");
  EXPECT_EQ(listFolder(folder.path()),
            std::vector<std::string>{"WriteEasy.txt"});
}

TEST(FileSystem, FailedSaveInAMissingFolder) {
  ScopedTempDir folder;
  EXPECT_FALSE(replaceFile(folder.path() / "absent" / "WriteEasy.txt", "x"));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace sudoku
