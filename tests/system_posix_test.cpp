#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/system.hpp"
#include "tests/planted.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::describe;
using testing::kPlanted;
using testing::listFolder;
using testing::permissions;
using testing::readFile;
using testing::ScopedTempDir;
using Names = std::vector<std::string>;

class Planting : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(outsideFile()) << "al altcuiva"; }
  fs::path outsideFile() const { return outside_.path() / "file"; }
  // The outside folder holds its file, unchanged, and nothing else.
  void expectOutsideUntouched() const {
    EXPECT_EQ(listFolder(outside_.path()), Names{"file"});
    EXPECT_EQ(readFile(outsideFile()), "al altcuiva");
  }

  ScopedTempDir outside_;
};

// A new file has 0666 less the umask, whatever the umask: under 022 alone a
// fixed 0644 would pass too.
TEST(FileSystem, NewFilesTakeTheUmask) {
  const struct {
    mode_t umask;
    unsigned mode;
  } cases[] = {{0, 0666}, {022, 0644}, {077, 0600}, {027, 0640}};
  const mode_t before = umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask);
    umask(c.umask);
    ScopedTempDir folder;
    const fs::path player = folder.path() / "Ana";
    const fs::path stepFile = folder.path() / "WriteEasy.txt";
    EXPECT_TRUE(realFileSystem().createEmpty(player).ok());
    EXPECT_TRUE(replaceFile(realFileSystem(), stepFile, "tabla").status.ok());
    EXPECT_EQ(permissions(player), c.mode);
    EXPECT_EQ(permissions(stepFile), c.mode);
  }
  umask(before);
}

// The first name a save tries is the step file's name, the process number
// and ".tmp"; whatever holds it is passed over, untouched, and leaks nothing
// into the saved file.
TEST_F(Planting, SaveTakesNoNameInUse) {
  for (const auto& planted : kPlanted) {
    SCOPED_TRACE(planted.what);
    ScopedTempDir folder;
    const fs::path target = folder.path() / "WriteEasy.txt";
    const fs::path taken =
        folder.path() / ("WriteEasy.txt." + std::to_string(getpid()) + ".tmp");
    EXPECT_EQ(temporaryName(realFileSystem(), target, 0), taken);
    planted.plant(taken, outsideFile());
    const std::string before = describe(taken);
    std::ofstream(target) << "o tabla veche, mai lunga decat cea noua";
    ASSERT_TRUE(
        replaceFile(realFileSystem(), target, "tabla noua").status.ok());
    EXPECT_EQ(readFile(target), "tabla noua");
    EXPECT_EQ(describe(taken), before);
    EXPECT_EQ(listFolder(folder.path()),
              (Names{"WriteEasy.txt", taken.filename().string()}));
    expectOutsideUntouched();
  }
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
    if (!os::guardSaves()) _exit(2);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(
        replaceFile(realFileSystem(), target, std::string(346, 'x')).status.ok()
            ? 1
            : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(readFile(target), "vechi");
  EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
}

}  // namespace
}  // namespace sudoku
