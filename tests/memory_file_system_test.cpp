#include "platform/memory_file_system.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Disk = MemoryFileSystem::Disk;
using Names = std::vector<std::string>;

// What the memory file system refuses, as real ones do, each with the
// system's words.
TEST(MemoryFileSystem, RefusesWhatRealOnesRefuse) {
  const struct {
    const char* name;
    bool windows;
    std::function<Status(MemoryFileSystem&)> act;
    const char* reason;
  } cases[] = {
      {"a name in a folder that is not there", false,
       [](MemoryFileSystem& files) {
         return testing::createAndClose(files, "joc/Ana");
       },
       "No such file or directory"},
      {"a name of 256 bytes", false,
       [](MemoryFileSystem& files) {
         return testing::createAndClose(files, std::string(256, 'a'));
       },
       "File name too long"},
      {"a name taken in another case, under Windows rules", true,
       [](MemoryFileSystem& files) {
         files.plantFile("Ana", "");
         return testing::createAndClose(files, "aNA");
       },
       "File exists"},
      {"a Romanian name taken in another case, under Windows rules", true,
       [](MemoryFileSystem& files) {
         files.plantFile(std::filesystem::u8path("\xc8\x98TEFAN \xc4\x82"),
                         "");  // ȘTEFAN Ă
         return testing::createAndClose(
             files, std::filesystem::u8path("\xc8\x99tefan \xc4\x83"));
       },
       "File exists"},
      {"a write to an unknown handle", false,
       [](MemoryFileSystem& files) {
         std::size_t written = 0;
         return files.write(99, "x", written);
       },
       "Bad file descriptor"},
      {"a sync of an unknown handle", false,
       [](MemoryFileSystem& files) { return files.sync(99); },
       "Bad file descriptor"},
      {"closing an unknown handle", false,
       [](MemoryFileSystem& files) { return files.close(99); },
       "Bad file descriptor"},
      {"removing a folder", false,
       [](MemoryFileSystem& files) {
         files.plantFolder("joc");
         return files.remove("joc");
       },
       "Is a directory"},
      {"removing a folder, under Windows rules", true,
       [](MemoryFileSystem& files) {
         files.plantFolder("joc");
         return files.remove("joc");
       },
       "Access is denied"},
      {"renaming over a folder", false,
       [](MemoryFileSystem& files) {
         files.plantFolder("WriteEasy.txt");
         files.plantFile("x.tmp", "");
         return files.rename("x.tmp", "WriteEasy.txt");
       },
       "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files("\n", c.windows);
    const Status status = c.act(files);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), c.reason);
  }
}

// The limits above are limits, not more: what real file systems take.
TEST(MemoryFileSystem, TakesWhatRealOnesTake) {
  MemoryFileSystem files("\r\n", /*windowsNames=*/true);
  files.plantFolder("Joc");
  EXPECT_TRUE(testing::createAndClose(files, "joc/Ana").ok());
  EXPECT_TRUE(testing::createAndClose(files, std::string(255, 'a')).ok());
  EXPECT_EQ(files.read("JOC/ANA"), "");
  EXPECT_EQ(files.names(), (Names{"Joc", std::string(255, 'a'), "joc/Ana"}));
}

// What a power cut leaves: data only once synced, and the directory's
// changes in the order they were made, any number of the last lost.
TEST(MemoryFileSystem, PowerCutKeepsSyncedDataAndChangesInOrder) {
  MemoryFileSystem files;
  files.plantFile("WriteEasy.txt", "vechi");
  std::unique_ptr<TemporaryFile> file;
  ASSERT_TRUE(files.createTemporary("t.tmp", "WriteEasy.txt", file).ok());
  std::size_t written = 0;
  ASSERT_TRUE(file->write("nou", written).ok());
  EXPECT_EQ(files.disksAfterCut(),
            (std::vector<Disk>{{{"WriteEasy.txt", "vechi"}},
                               {{"WriteEasy.txt", "vechi"}, {"t.tmp", ""}}}));
  ASSERT_TRUE(file->sync().ok());
  ASSERT_TRUE(file->commit().ok());
  EXPECT_EQ(files.disksAfterCut(),
            (std::vector<Disk>{{{"WriteEasy.txt", "vechi"}},
                               {{"WriteEasy.txt", "vechi"}, {"t.tmp", "nou"}},
                               {{"WriteEasy.txt", "nou"}}}));
  // The latest listings alone, and all of them again after that.
  EXPECT_EQ(files.disksAfterCut(1),
            (std::vector<Disk>{{{"WriteEasy.txt", "vechi"}, {"t.tmp", "nou"}},
                               {{"WriteEasy.txt", "nou"}}}));
  EXPECT_EQ(files.disksAfterCut().size(), 3u);
}

// One temporary file at a time: a second is refused while the first lives.
TEST(MemoryFileSystem, OneTemporaryFileAtATime) {
  MemoryFileSystem files;
  std::unique_ptr<TemporaryFile> first;
  std::unique_ptr<TemporaryFile> second;
  ASSERT_TRUE(files.createTemporary("a.tmp", "WriteEasy.txt", first).ok());
  EXPECT_FALSE(files.createTemporary("b.tmp", "WriteEasy.txt", second).ok());
  first.reset();  // discarded
  EXPECT_EQ(files.names(), Names{});
  EXPECT_TRUE(files.createTemporary("b.tmp", "WriteEasy.txt", second).ok());
}

}  // namespace
}  // namespace sudoku
