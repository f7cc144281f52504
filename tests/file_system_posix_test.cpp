#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "board/file_system.hpp"
#include "tests/planted.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::describe;
using testing::kPlanted;
using testing::listFolder;
using testing::newFileMode;
using testing::permissions;
using testing::readFile;
using testing::ScopedTempDir;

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
  EXPECT_EQ(permissions(folder.path() / "Ana"), newFileMode());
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
  EXPECT_EQ(permissions(target), newFileMode());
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

}  // namespace
}  // namespace sudoku
