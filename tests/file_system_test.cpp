#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_folder.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = FaultFileSystem::Call;
using Names = std::vector<std::string>;
using testing::TestFolder;
using testing::Thing;

constexpr std::string_view kOld = "Pas nou\n\nvechi";
constexpr std::string_view kNew = "Pas nou\n\n+-------+\n| 1 5 4 |\n+-------+";
const std::string kTarget = "WriteEasy.txt";

// Each step of a save failing in turn, and the calls that only look like
// failures, over the file system in memory and the real one alike: whatever
// happens, the old step file stays or the new one is whole, also after a
// power cut, no temporary file is left, and a failure is returned as the
// failure it was.
TEST(Save, FailureTable) {
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&, TestFolder&)> arrange;
    bool saved;
    Failure failure;
    int creates;  // names tried
    std::optional<Failure> windowsFailure = std::nullopt;
  } cases[] = {
      {"nothing fails", [](FaultFileSystem&, TestFolder&) {}, true,
       Failure::kNone, 1},
      {"the folder refuses the file",
       [](FaultFileSystem& files, TestFolder&) {
         files.failFrom(Call::kCreate, 1, Failure::kDenied);
       },
       false, Failure::kDenied, 1},
      {"the first name is taken",
       [](FaultFileSystem& files, TestFolder& folder) {
         const auto taken =
             temporaryName(files, folder.path(kTarget), 0).filename();
         folder.plant(taken.u8string(), Thing::kFile, "altcuiva");
       },
       true, Failure::kNone, 2},
      {"every name is taken",
       [](FaultFileSystem& files, TestFolder&) {
         files.failFrom(Call::kCreate, 1, Failure::kExists);
       },
       false, Failure::kExists, 16},
      {"a full disk at the first write",
       [](FaultFileSystem& files, TestFolder&) {
         files.fail(Call::kWrite, 1, 1);
       },
       false, Failure::kOther, 1},
      {"a full disk after a partial write",
       [](FaultFileSystem& files, TestFolder&) {
         files.limitWrites(10);
         files.fail(Call::kWrite, 3, 3);
       },
       false, Failure::kOther, 1},
      {"partial writes",
       [](FaultFileSystem& files, TestFolder&) { files.limitWrites(7); }, true,
       Failure::kNone, 1},
      {"an interrupted write",
       [](FaultFileSystem& files, TestFolder&) {
         files.fail(Call::kWrite, 1, 2, Failure::kInterrupted);
       },
       true, Failure::kNone, 1},
      {"a write interrupted without end",
       [](FaultFileSystem& files, TestFolder&) {
         files.failFrom(Call::kWrite, 1, Failure::kInterrupted);
       },
       false, Failure::kInterrupted, 1},
      {"a write that would wait",
       [](FaultFileSystem& files, TestFolder&) {
         files.fail(Call::kWrite, 1, 1, Failure::kTryAgain);
       },
       false, Failure::kOther, 1},
      {"the sync fails",
       [](FaultFileSystem& files, TestFolder&) {
         files.fail(Call::kSync, 1, 1, Failure::kOther, "Input/output error");
       },
       false, Failure::kOther, 1},
      // A close that reports lost data, or a refused rename.
      {"the commit fails",
       [](FaultFileSystem& files, TestFolder&) {
         files.fail(Call::kCommit, 1, 1, Failure::kOther, "Input/output error");
       },
       false, Failure::kOther, 1},
      {"a folder stands under the step file's name",
       [](FaultFileSystem&, TestFolder& folder) {
         folder.takeAway(kTarget);
         folder.plant(kTarget, Thing::kFolder, "");
       },
       false, Failure::kOther, 1, Failure::kDenied},
  };
  for (const auto factory :
       {&testing::realFolder, +[] { return testing::memoryFolder(false); }}) {
    for (const auto& c : cases) {
      const std::unique_ptr<TestFolder> folder = factory();
      SCOPED_TRACE(folder->name() + ": " + c.name);
      folder->plant(kTarget, Thing::kFile, std::string(kOld));
      const std::string target = folder->path(kTarget).generic_u8string();
      FaultFileSystem files(folder->files(), {{target, std::string(kOld)}});
      c.arrange(files, *folder);
      const Names before = folder->names();
      const std::string old = folder->look(kTarget);
      const Status status =
          replaceFile(files, folder->path(kTarget), kNew).status;
      EXPECT_EQ(status.ok(), c.saved);
      EXPECT_EQ(status.failure(), folder->windowsRules() && c.windowsFailure
                                      ? *c.windowsFailure
                                      : c.failure);
      EXPECT_EQ(status.reason().empty(), c.saved);
      // Taken names are the save's own trouble, not the step file's.
      EXPECT_NE(status.reason(), "File exists");
      EXPECT_EQ(folder->names(), before);
      if (c.saved) {
        const std::string now = folder->look(kTarget);
        EXPECT_EQ(now.substr(0, 5), "file ");
        EXPECT_EQ(testing::fromText(now.substr(5), folder->windowsRules()),
                  kNew);
        // On the disk whole, whatever a power cut now takes.
        for (const auto& disk : files.disksAfterCut()) {
          const auto& bytes = disk.at(target);
          EXPECT_TRUE(bytes == kOld ||
                      testing::fromText(bytes, folder->windowsRules()) == kNew)
              << bytes;
        }
      } else {
        EXPECT_EQ(folder->look(kTarget), old);
      }
      EXPECT_EQ(files.temporaryFiles(), 0u);
      EXPECT_EQ(files.created().size(), static_cast<std::size_t>(c.creates));
    }
  }
}

// The first temporary name is the step file's, the process number and
// ".tmp", beside the step file; then the same with the attempt's number.
TEST(Save, TemporaryNames) {
  MemoryFileSystem memory;
  memory.plantFolder("joc");
  memory.setProcessNumber(31337);
  FaultFileSystem files(memory);
  files.failFrom(Call::kCreate, 1, Failure::kExists);
  EXPECT_FALSE(replaceFile(files, "joc/WriteEasy.txt", kNew).status.ok());
  const Names& tried = files.created();
  ASSERT_EQ(tried.size(), 16u);
  EXPECT_EQ(tried[0], "joc/WriteEasy.txt.31337.tmp");
  EXPECT_EQ(tried[1], "joc/WriteEasy.txt.31337-1.tmp");
  EXPECT_EQ(tried[15], "joc/WriteEasy.txt.31337-15.tmp");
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
