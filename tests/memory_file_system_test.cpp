#include "tests/memory_file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Names = std::vector<std::string>;

// What the contract table can't show on every platform: Windows' rules
// fold the case of Romanian letters too, and the limits are limits, not
// more.
TEST(MemoryFileSystem, FoldsNamesAsWindowsDoesAndTakesWhatRealOnesTake) {
  MemoryFileSystem files("\r\n", /*windowsNames=*/true);
  files.plantFile(std::filesystem::u8path("\xc8\x98TEFAN \xc4\x82"),
                  "");  // ȘTEFAN Ă
  EXPECT_EQ(files.createEmpty(std::filesystem::u8path("\xc8\x99tefan \xc4\x83"))
                .failure(),
            Failure::kExists);
  files.plantFolder("Joc");
  EXPECT_TRUE(files.createEmpty("joc/Ana").ok());
  EXPECT_TRUE(files.createEmpty(std::string(255, 'a')).ok());
  EXPECT_EQ(files.read("JOC/ANA"), "");
  EXPECT_EQ(files.names(), (Names{"Joc", std::string(255, 'a'), "joc/Ana",
                                  "\xc8\x98TEFAN \xc4\x82"}));
}

}  // namespace
}  // namespace sudoku
