#include "game/step_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Call = FaultFileSystem::Call;
using Names = std::vector<std::string>;

const std::string kFailed = testing::saveFailedLine("No space left on device");
const std::string& kAgain = testing::kSavingAgainLine;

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
  EXPECT_TRUE(stepFile.holdsLastText());
  EXPECT_EQ(errors.str(), "");
}

// Five saves in a row with some of them failing: what standard error is
// told, and what the file holds.
TEST(StepFile, TellsWhenSavingFailsAndWhenItWorksAgain) {
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&, MemoryFileSystem&)> arrange;
    std::string told;
    const char* holds;
  } cases[] = {
      {"every save fails to create",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCreate, 1);
       },
       kFailed, nullptr},
      {"every save fails to write",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kWrite, 1);
       },
       kFailed, nullptr},
      {"every commit fails",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCommit, 1);
       },
       kFailed, nullptr},
      {"the first two fail",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 1, 2);
       },
       kFailed + kAgain, "5"},
      {"the middle one fails",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 3, 3);
       },
       kFailed + kAgain, "5"},
      {"the last one fails",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 5, 5);
       },
       kFailed, "4"},
      {"a removal refused alone changes nothing",
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.refuseRemovals("Operation not permitted");
       },
       "", "5"},
      // Its removal finds the name gone, which is all a removal wants: the
      // next save goes on as ever.
      {"another program takes the temporary file away before its commit",
       [](FaultFileSystem& files, MemoryFileSystem& memory) {
         files.beforeEachCall([&](Call call) {
           if (call == Call::kCommit && files.calls(Call::kCommit) == 0) {
             memory.takeAway("WriteEasy.txt.4242.tmp");
           }
         });
       },
       "Tabla nu a putut fi salvata in WriteEasy.txt: No such file or "
       "directory.\n" +
           kAgain,
       "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    FaultFileSystem files(memory);
    c.arrange(files, memory);
    std::ostringstream errors;
    StepFile stepFile(files, errors);
    for (const char* text : {"1", "2", "3", "4", "5"}) {
      (void)stepFile.replace(text);
    }
    EXPECT_EQ(errors.str(), c.told);
    EXPECT_EQ(memory.read("WriteEasy.txt"),
              c.holds ? std::optional<std::string>(c.holds) : std::nullopt);
    EXPECT_EQ(memory.names().size(), c.holds ? 1u : 0u);
  }
}

// In a folder where files can be made but not renamed or removed, the save
// whose temporary file can't be removed (the first, or one after earlier
// failures) leaves it, says which and why, and no save after it makes
// another. At the end of the game it is removed if the folder allows it by
// then, and that is said too; the removal is tried once then, and no more.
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
    MemoryFileSystem memory;
    memory.plantFile("WriteEasy.txt", "vechi");
    FaultFileSystem files(memory);
    files.failFrom(Call::kCommit, 1);
    files.beforeEachCall([&](Call call) {
      if (call == Call::kDiscard &&
          files.calls(Call::kDiscard) + 1 == c.firstRefusedRemoval) {
        memory.refuseRemovals("Operation not permitted");
      }
    });
    std::ostringstream errors;
    StepFile stepFile(files, errors);
    for (int save = 0; save < 6; ++save) EXPECT_FALSE(stepFile.replace("nou"));
    EXPECT_EQ(files.created().size(), static_cast<std::size_t>(c.creates));
    EXPECT_EQ(memory.names(),
              (Names{"WriteEasy.txt", "WriteEasy.txt.4242.tmp"}));
    if (c.allowedAtTheEnd) memory.refuseRemovals("");
    const int removals = files.calls(Call::kDiscard);
    stepFile.finish();
    EXPECT_EQ(files.calls(Call::kDiscard), removals + 1);
    EXPECT_EQ(errors.str(), c.told);
    EXPECT_EQ(memory.names().size(), c.allowedAtTheEnd ? 1u : 2u);
    EXPECT_EQ(memory.read("WriteEasy.txt"), "vechi");
    EXPECT_EQ(memory.openFiles(), 0u);
    EXPECT_EQ(files.temporaryFiles(), 0u);
  }
}

// Whether the file holds the last text, and what is told when it does not:
// only bytes read at the end vouch for it, read by its name as any reader
// reads it; a read by name can't tell the game's own file changed from
// another put in its place. Under a umask that takes the owner's read bit
// the game's own file can't be read, and that is said. A file another
// program holds for a moment is waited for, within the bound, and no real
// time passes here. A failed save told already is not told twice. Nothing
// is left open.
TEST(StepFile, HoldsLastTextOrSaysWhyNot) {
  const std::string behind =
      "WriteEasy.txt nu mai contine ultima tabla aratata: a fost ";
  const std::string unread = "WriteEasy.txt nu a putut fi citit inapoi: ";
  const std::string denied = unread + "Permission denied.\n";
  const std::string refused = "Operation not permitted";
  struct Outcome {
    bool holds;
    std::string told;
  };
  const Outcome kept{true, ""};
  const Outcome either{false, behind + "schimbat sau inlocuit de altcineva.\n"};
  // Where the outcome can differ from POSIX rules with new files readable:
  // under a umask of 0477; on Windows.
  enum class Column { kUmask, kWindows };
  using Otherwise = std::vector<std::pair<Column, Outcome>>;
  using Change = std::function<void(FaultFileSystem&, MemoryFileSystem&)>;
  const auto atTheEnd = [](void (MemoryFileSystem::*change)(
                            const std::filesystem::path&)) -> Change {
    return [change](FaultFileSystem&, MemoryFileSystem& memory) {
      (memory.*change)("WriteEasy.txt");
    };
  };
  const auto planted = [](MemoryFileSystem::Planted what) -> Change {
    return [what](FaultFileSystem&, MemoryFileSystem& memory) {
      memory.plant("WriteEasy.txt", what);
    };
  };
  const auto heldFor = [](std::chrono::milliseconds time) -> Change {
    return [time](FaultFileSystem&, MemoryFileSystem& memory) {
      memory.holdFilesFor(time);
    };
  };
  using Kind = MemoryFileSystem::Kind;
  const struct {
    const char* name;
    Change arrange;
    std::vector<const char*> texts;  // saved in turn
    Change atTheEnd;
    Outcome posix;
    Otherwise otherwise = {};
  } cases[] = {
      {"nothing shown", {}, {}, {}, kept},
      {"the file as saved",
       {},
       {"1", "2"},
       {},
       kept,
       {{Column::kUmask, {false, denied}}}},
      {"made unreadable to its owner by another program",
       {},
       {"1", "2"},
       atTheEnd(&MemoryFileSystem::makeUnreadable),
       {false, denied},
       {{Column::kWindows, {false, unread + "Access is denied.\n"}}}},
      {"held by another program for a moment",
       {},
       {"1", "2"},
       heldFor(kReadBackWait / 2),
       kept,
       {{Column::kUmask, {false, denied}}}},
      {"held by another program for longer than the game waits",
       {},
       {"1", "2"},
       heldFor(kReadBackWait * 2),
       {false, unread + "Resource temporarily unavailable.\n"}},
      {"a read refused",
       {},
       {"1", "2"},
       [&](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kRead, 1, Failure::kDenied, refused);
       },
       {false, unread + refused + ".\n"}},
      {"a copy put in its place",
       {},
       {"1", "2"},
       planted({Kind::kFile, "2"}),
       kept},
      {"a copy put in its place, unreadable",
       {},
       {"1", "2"},
       planted({Kind::kFile, "2", false, /*unreadable=*/true}),
       {false, denied},
       {{Column::kWindows, {false, unread + "Access is denied.\n"}}}},
      {"removed by another program",
       {},
       {"1", "2"},
       atTheEnd(&MemoryFileSystem::takeAway),
       {false, behind + "sters de altcineva.\n"}},
      {"replaced by another program",
       {},
       {"1", "2"},
       planted({Kind::kFile, "3"}),
       either},
      {"replaced by a folder",
       {},
       {"1", "2"},
       planted({Kind::kFolder}),
       {false, behind + "inlocuit de altcineva.\n"}},
      {"replaced by a link",
       {},
       {"1", "2"},
       planted({Kind::kLink}),
       {false, behind + "inlocuit de altcineva.\n"}},
      {"changed in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "3");
       },
       either,
       {{Column::kUmask, {false, denied}}}},
      {"grown in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "23");
       },
       either,
       {{Column::kUmask, {false, denied}}}},
      {"a read that fails",
       {},
       {"1", "2"},
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kRead, 1, Failure::kOther, "Input/output error");
       },
       {false, unread + "Input/output error.\n"}},
      {"no descriptor left for a save",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCreate, 2, 2, Failure::kOther,
                    "Too many open files");
       },
       {"1", "2"},
       {},
       {false, testing::saveFailedLine("Too many open files")}},
      {"the last save failed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "2"},
       {},
       {false, kFailed}},
      // The read by name comes first, whoever put the bytes there.
      {"the last save failed, and another program saved its board",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "2"},
       planted({Kind::kFile, "2"}),
       {true, kFailed}},
      {"the last save failed, of the text the file holds",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "1"},
       {},
       {true, kFailed},
       {{Column::kUmask, {false, kFailed + denied}}}},
      {"every save failed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCommit, 1);
       },
       {"1"},
       {},
       {false, kFailed}},
  };
  const struct {
    const char* name;
    bool windows;
    bool unreadable;  // new files, under the umask
    std::optional<Column> column;
  } columns[] = {
      {"POSIX", false, false, std::nullopt},
      {"POSIX, umask 0477", false, true, Column::kUmask},
      {"Windows", true, false, Column::kWindows},
  };
  for (const auto& column : columns) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(column.name) + ": " + c.name);
      MemoryFileSystem memory(column.windows ? "\r\n" : "\n", column.windows);
      if (column.unreadable) memory.makeNewFilesUnreadable();
      FaultFileSystem files(memory);
      if (c.arrange) c.arrange(files, memory);
      std::ostringstream errors;
      StepFile stepFile(files, errors);
      for (const char* text : c.texts) (void)stepFile.replace(text);
      if (c.atTheEnd) c.atTheEnd(files, memory);
      const Outcome* expected = &c.posix;
      for (const auto& [where, outcome] : c.otherwise) {
        if (where == column.column) expected = &outcome;
      }
      EXPECT_EQ(stepFile.holdsLastText(), expected->holds);
      EXPECT_EQ(errors.str(), expected->told);
      EXPECT_LE(memory.waited(), kReadBackWait);
      EXPECT_EQ(memory.openFiles(), 0u);
    }
  }
}

// A board taken is saved once the screen is out, and only once; the end
// saves one the screen never got to.
TEST(StepFile, SavesWhatItTookOnceTheScreenIsShown) {
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  std::ostringstream errors;
  StepFile stepFile(files, errors);
  stepFile.take("1");
  EXPECT_EQ(files.created().size(), 0u);
  stepFile.screenShown();
  stepFile.screenShown();
  EXPECT_EQ(files.created().size(), 1u);
  EXPECT_EQ(memory.read("WriteEasy.txt"), "1");
  stepFile.take("2");
  stepFile.finish();
  EXPECT_EQ(files.created().size(), 2u);
  EXPECT_EQ(memory.read("WriteEasy.txt"), "2");
  EXPECT_TRUE(stepFile.holdsLastText());
}

}  // namespace
}  // namespace sudoku
