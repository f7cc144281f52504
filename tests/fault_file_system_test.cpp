#include "tests/fault_file_system.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = FaultFileSystem::Call;
using Disk = FaultFileSystem::Disk;
using Disks = std::vector<Disk>;

// What a power cut leaves: data only once synced, and the folder's changes
// in the order they were made, any number of the last lost.
TEST(FaultFileSystem, PowerCutKeepsSyncedDataAndChangesInOrder) {
  MemoryFileSystem memory;
  memory.plantFile("WriteEasy.txt", "vechi");
  FaultFileSystem files(memory, {{"WriteEasy.txt", "vechi"}});
  std::unique_ptr<TemporaryFile> file;
  ASSERT_TRUE(files.createTemporary("t.tmp", "WriteEasy.txt", file).ok());
  std::size_t written = 0;
  ASSERT_TRUE(file->write("nou", written).ok());
  EXPECT_EQ(files.disksAfterCut(),
            (Disks{{{"WriteEasy.txt", "vechi"}},
                   {{"WriteEasy.txt", "vechi"}, {"t.tmp", ""}}}));
  ASSERT_TRUE(file->sync().ok());
  ASSERT_TRUE(file->commit().ok());
  EXPECT_EQ(files.disksAfterCut(),
            (Disks{{{"WriteEasy.txt", "vechi"}},
                   {{"WriteEasy.txt", "vechi"}, {"t.tmp", "nou"}},
                   {{"WriteEasy.txt", "nou"}}}));
  file.reset();
  // Another program's file, put under a name the game had removed, is on
  // the disk with every change, and only then.
  std::unique_ptr<TemporaryFile> second;
  ASSERT_TRUE(files.createTemporary("t.tmp", "WriteEasy.txt", second).ok());
  ASSERT_TRUE(second->discard().ok());
  files.changedBeside("t.tmp", std::string("altul"));
  const Disks disks = files.disksAfterCut();
  ASSERT_EQ(disks.size(), 6u);
  EXPECT_EQ(disks[3], (Disk{{"WriteEasy.txt", "nou"}, {"t.tmp", ""}}));
  EXPECT_EQ(disks[4], (Disk{{"WriteEasy.txt", "nou"}}));
  EXPECT_EQ(disks[5], (Disk{{"WriteEasy.txt", "nou"}, {"t.tmp", "altul"}}));
}

// A failed call does not reach the file system: nothing is made, written or
// renamed, and the calls are counted as made.
TEST(FaultFileSystem, AFailedCallDoesNotReachTheFileSystem) {
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  files.fail(Call::kCreate, 1, 1, Failure::kDenied);
  files.fail(Call::kCommit, 1, 1);
  std::unique_ptr<TemporaryFile> file;
  EXPECT_EQ(files.createTemporary("t.tmp", "x", file).failure(),
            Failure::kDenied);
  EXPECT_EQ(memory.names(), std::vector<std::string>{});
  ASSERT_TRUE(files.createTemporary("t.tmp", "x", file).ok());
  EXPECT_EQ(file->commit().reason(), "No space left on device");
  EXPECT_EQ(memory.names(), std::vector<std::string>{"t.tmp"});
  EXPECT_TRUE(file->commit().ok());
  EXPECT_EQ(memory.names(), std::vector<std::string>{"x"});
  EXPECT_EQ(files.calls(Call::kCreate), 2);
  EXPECT_EQ(files.created(), (std::vector<std::string>{"t.tmp", "t.tmp"}));
  // A refused removal is the file system's own, not its wrapper's.
  EXPECT_THROW(files.fail(Call::kDiscard, 1, 1), std::invalid_argument);
}

}  // namespace
}  // namespace sudoku
