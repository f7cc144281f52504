#include "game/step_file.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = MemoryFileSystem::Call;
using Names = std::vector<std::string>;

TEST(StepFile, ReplacesTheWholeFileInItsFolder) {
  MemoryFileSystem files;
  files.plantFolder("joc");
  std::ostringstream errors;
  StepFile stepFile(files, errors, "joc");
  EXPECT_EQ(stepFile.path(), std::filesystem::path("joc") / "WriteEasy.txt");
  ASSERT_TRUE(stepFile.replace("a longer first text"));
  ASSERT_TRUE(stepFile.replace("short"));
  EXPECT_EQ(files.read(stepFile.path()), "short");
  EXPECT_EQ(files.names(), (Names{"joc", "joc/WriteEasy.txt"}));
  EXPECT_TRUE(stepFile.current());
  EXPECT_EQ(errors.str(), "");
}

// Five saves in a row with some of them failing: what standard error is
// told, whether the file holds the last text, and what it holds.
TEST(StepFile, TellsWhenSavingFailsAndWhenItWorksAgain) {
  const std::string failed =
      "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on "
      "device.\n";
  const std::string again = "Tabla se salveaza din nou in WriteEasy.txt.\n";
  const struct {
    const char* name;
    Call call;
    int first, last;  // the calls that fail
    std::string told;
    bool current;
    const char* holds;
  } cases[] = {
      {"every save fails to create", Call::kCreate, 1, 5, failed, false,
       nullptr},
      {"every save fails to write", Call::kWrite, 1, 5, failed, false, nullptr},
      {"every save fails to close", Call::kClose, 1, 5, failed, false, nullptr},
      {"every replace is refused", Call::kRename, 1, 5, failed, false, nullptr},
      {"the first two fail", Call::kRename, 1, 2, failed + again, true, "5"},
      {"the middle one fails", Call::kRename, 3, 3, failed + again, true, "5"},
      {"the last one fails", Call::kRename, 5, 5, failed, false, "4"},
      {"a removal refused alone changes nothing", Call::kRemove, 1, 5, "", true,
       "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    std::ostringstream errors;
    StepFile stepFile(files, errors);
    files.fail(c.call, c.first, c.last);
    for (const char* text : {"1", "2", "3", "4", "5"}) {
      (void)stepFile.replace(text);
    }
    EXPECT_EQ(errors.str(), c.told);
    EXPECT_EQ(stepFile.current(), c.current);
    EXPECT_EQ(files.read("WriteEasy.txt"),
              c.holds ? std::optional<std::string>(c.holds) : std::nullopt);
  }
}

// In a folder where files can be made but not renamed or removed, the save
// whose temporary file can't be removed (the first, or one after earlier
// failures) leaves it, says which and why, and no save after it makes
// another. At the end of the game it is removed if the folder allows it by
// then, and that is said too.
TEST(StepFile, LeavesAtMostOneTemporaryFile) {
  const std::string failed =
      "Tabla nu a putut fi salvata in WriteEasy.txt: No space left on device";
  const std::string left =
      "; fisierul temporar WriteEasy.txt.4242.tmp a ramas, fiindca nu a "
      "putut fi sters: Operation not permitted. Tabla nu se mai salveaza pana "
      "la sfarsitul jocului.\n";
  const std::string removed =
      "Fisierul temporar WriteEasy.txt.4242.tmp a fost sters la sfarsitul "
      "jocului.\n";
  const struct {
    const char* name;
    int firstRefusedRemoval;
    bool allowedAtTheEnd;
    std::string told;
    int creates;
  } cases[] = {
      {"at the first save", 1, false, failed + left, 1},
      {"after two saves failed and their files were removed", 3, false,
       failed + ".\n" + failed + left, 3},
      {"removed at the end", 1, true, failed + left + removed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.plantFile("WriteEasy.txt", "vechi");
    files.failFrom(Call::kRename, 1);
    files.fail(Call::kRemove, c.firstRefusedRemoval,
               c.firstRefusedRemoval + (c.allowedAtTheEnd ? 0 : 100),
               Failure::kOther, "Operation not permitted");
    std::ostringstream errors;
    StepFile stepFile(files, errors);
    for (int save = 0; save < 6; ++save) EXPECT_FALSE(stepFile.replace("nou"));
    EXPECT_EQ(files.created().size(), static_cast<std::size_t>(c.creates));
    EXPECT_EQ(files.names(),
              (Names{"WriteEasy.txt", "WriteEasy.txt.4242.tmp"}));
    stepFile.finish();
    EXPECT_EQ(errors.str(), c.told);
    EXPECT_EQ(files.names().size(), c.allowedAtTheEnd ? 1u : 2u);
    EXPECT_EQ(files.read("WriteEasy.txt"), "vechi");
    EXPECT_EQ(files.openFiles(), 0u);
  }
}

}  // namespace
}  // namespace sudoku
