#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/memory_file_system.hpp"

namespace sudoku {
namespace {

using Call = MemoryFileSystem::Call;
using Names = std::vector<std::string>;

constexpr std::string_view kOld = "Pas nou\n\nvechi";
constexpr std::string_view kNew = "Pas nou\n\n+-------+\n| 1 5 4 |\n+-------+";

// Each step of a save failing in turn, and the calls that only look like
// failures: whatever happens, the old step file stays or the new one is
// whole, no temporary file is left, nothing stays open, and a failure is
// returned as the failure it was.
TEST(Save, FailureTable) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> arrange;
    bool saved;
    Failure failure;
    int creates;  // names tried
  } cases[] = {
      {"nothing fails", [](MemoryFileSystem&) {}, true, Failure::kNone, 1},
      {"the folder refuses the file",
       [](MemoryFileSystem& files) { files.failFrom(Call::kCreate, 1); }, false,
       Failure::kOther, 1},
      {"the first name is taken",
       [](MemoryFileSystem& files) {
         files.plantFile("WriteEasy.txt.4242.tmp", "altcuiva");
       },
       true, Failure::kNone, 2},
      {"every name is taken",
       [](MemoryFileSystem& files) {
         files.failFrom(Call::kCreate, 1, Failure::kExists);
       },
       false, Failure::kExists, 16},
      {"a full disk at the first write",
       [](MemoryFileSystem& files) { files.fail(Call::kWrite, 1, 1); }, false,
       Failure::kOther, 1},
      {"a full disk after a partial write",
       [](MemoryFileSystem& files) {
         files.limitWrites(10);
         files.fail(Call::kWrite, 3, 3);
       },
       false, Failure::kOther, 1},
      {"partial writes", [](MemoryFileSystem& files) { files.limitWrites(7); },
       true, Failure::kNone, 1},
      {"an interrupted write",
       [](MemoryFileSystem& files) {
         files.fail(Call::kWrite, 1, 2, Failure::kInterrupted);
       },
       true, Failure::kNone, 1},
      {"a write interrupted without end",
       [](MemoryFileSystem& files) {
         files.failFrom(Call::kWrite, 1, Failure::kInterrupted);
       },
       false, Failure::kInterrupted, 1},
      {"a write that would wait",
       [](MemoryFileSystem& files) {
         files.fail(Call::kWrite, 1, 1, Failure::kTryAgain);
       },
       false, Failure::kOther, 1},
      {"the sync fails",
       [](MemoryFileSystem& files) { files.fail(Call::kSync, 1, 1); }, false,
       Failure::kOther, 1},
      {"the close loses the data",
       [](MemoryFileSystem& files) { files.fail(Call::kClose, 1, 1); }, false,
       Failure::kOther, 1},
      {"the replace is refused",
       [](MemoryFileSystem& files) { files.fail(Call::kRename, 1, 1); }, false,
       Failure::kOther, 1},
      {"a folder stands under the step file's name",
       [](MemoryFileSystem& files) { files.plantFolder("WriteEasy.txt"); },
       false, Failure::kOther, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.plantFile("WriteEasy.txt", std::string(kOld));
    c.arrange(files);
    const Names before = files.names();
    const auto old = files.read("WriteEasy.txt");
    const Status status = replaceFile(files, "WriteEasy.txt", kNew).status;
    EXPECT_EQ(status.ok(), c.saved);
    EXPECT_EQ(status.failure(), c.failure);
    EXPECT_EQ(status.reason().empty(), c.saved);
    // Taken names are the save's own trouble, not the step file's.
    EXPECT_NE(status.reason(), "File exists");
    EXPECT_EQ(files.names(), before);
    if (c.saved) {
      EXPECT_EQ(files.read("WriteEasy.txt"), kNew);
      // On the disk whole, whatever a power cut now takes.
      for (const auto& disk : files.disksAfterCut()) {
        EXPECT_TRUE(disk.at("WriteEasy.txt") == kOld ||
                    disk.at("WriteEasy.txt") == kNew);
      }
    } else {
      EXPECT_EQ(files.read("WriteEasy.txt"), old);
    }
    EXPECT_EQ(files.openFiles(), 0u);
    EXPECT_EQ(files.created().size(), static_cast<std::size_t>(c.creates));
  }
}

// The first temporary name is the step file's, the process number and
// ".tmp", beside the step file; then random names.
TEST(Save, TemporaryNames) {
  MemoryFileSystem files;
  files.plantFolder("joc");
  files.setProcessNumber(31337);
  files.failFrom(Call::kCreate, 1, Failure::kExists);
  EXPECT_FALSE(replaceFile(files, "joc/WriteEasy.txt", kNew).status.ok());
  const Names& tried = files.created();
  ASSERT_EQ(tried.size(), 16u);
  EXPECT_EQ(tried[0], "joc/WriteEasy.txt.31337.tmp");
  for (std::size_t i = 1; i < tried.size(); ++i) {
    EXPECT_EQ(tried[i].rfind("joc/WriteEasy.txt.", 0), 0u) << tried[i];
    EXPECT_EQ(tried[i].substr(tried[i].size() - 4), ".tmp");
    EXPECT_NE(tried[i], tried[i - 1]);
  }
}

// Where text files break lines with CR LF, every line break of the save
// is one.
TEST(Save, WritesThePlatformsLineBreaks) {
  MemoryFileSystem files("\r\n");
  ASSERT_TRUE(
      replaceFile(files, "WriteEasy.txt", "Pas nou\n\n+---+").status.ok());
  EXPECT_EQ(files.read("WriteEasy.txt"), "Pas nou\r\n\r\n+---+");
}

}  // namespace
}  // namespace sudoku
