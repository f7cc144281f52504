#include "game/step_file.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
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
// only bytes read at the end vouch for it. Under POSIX rules the file the
// last save made is kept open, and tells whether it still stands under the
// name, and what it holds, whatever its mode; under Windows' rules nothing is
// kept, and the file under the name is read. A failed save told already is
// not told twice.
TEST(StepFile, HoldsLastTextOrSaysWhyNot) {
  const std::string behind =
      "WriteEasy.txt nu mai contine ultima tabla aratata: a fost ";
  const std::string unread = "WriteEasy.txt nu a putut fi citit inapoi: ";
  const std::string held =
      "The process cannot access the file because it is being used by "
      "another process";
  const auto deny = [&](FaultFileSystem& files) {
    files.failFrom(Call::kRead, 1, Failure::kDenied, held);
  };
  struct Outcome {
    bool holds;
    std::string told;
  };
  const Outcome kept{true, ""};
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&, MemoryFileSystem&)> arrange;
    std::vector<const char*> texts;  // saved in turn
    std::function<void(FaultFileSystem&, MemoryFileSystem&)> atTheEnd;
    Outcome posix;
    std::optional<Outcome> windows = std::nullopt;  // where it differs
  } cases[] = {
      {"nothing shown", {}, {}, {}, kept},
      {"the file as saved", {}, {"1", "2"}, {}, kept},
      {"new files unreadable to their owner",
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.makeNewFilesUnreadable();
       },
       {"1", "2"},
       {},
       kept,
       Outcome{false, unread + "Access is denied.\n"}},
      {"held by another program throughout",
       {},
       {"1", "2"},
       [&](FaultFileSystem& files, MemoryFileSystem&) { deny(files); },
       {false, unread + held + ".\n"}},
      {"a copy put in its place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.plantFile("WriteEasy.txt", "2");
       },
       kept},
      {"removed by another program",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.takeAway("WriteEasy.txt");
       },
       {false, behind + "sters de altcineva.\n"}},
      {"replaced by another program",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.plantFile("WriteEasy.txt", "3");
       },
       {false, behind + "inlocuit de altcineva.\n"},
       Outcome{false, behind + "schimbat sau inlocuit de altcineva.\n"}},
      {"replaced by a folder",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.takeAway("WriteEasy.txt");
         memory.plantFolder("WriteEasy.txt");
       },
       {false, behind + "inlocuit de altcineva.\n"}},
      {"replaced by a link",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.plant("WriteEasy.txt", {MemoryFileSystem::Kind::kLink});
       },
       {false, behind + "inlocuit de altcineva.\n"}},
      // Another file stands there, whatever it holds.
      {"a copy put in its place, held",
       {},
       {"1", "2"},
       [&](FaultFileSystem& files, MemoryFileSystem& memory) {
         memory.plantFile("WriteEasy.txt", "2");
         deny(files);
       },
       {false, behind + "inlocuit de altcineva.\n"},
       Outcome{false, unread + held + ".\n"}},
      {"changed in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "3");
       },
       {false, behind + "schimbat de altcineva.\n"},
       Outcome{false, behind + "schimbat sau inlocuit de altcineva.\n"}},
      {"grown in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "23");
       },
       {false, behind + "schimbat de altcineva.\n"},
       Outcome{false, behind + "schimbat sau inlocuit de altcineva.\n"}},
      // As a sync client that shares nothing may do, on Windows.
      {"changed in place, held",
       {},
       {"1", "2"},
       [&](FaultFileSystem& files, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "3");
         deny(files);
       },
       {false, unread + held + ".\n"}},
      {"a read that fails",
       {},
       {"1", "2"},
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kRead, 1, Failure::kOther, "Input/output error");
       },
       {false, unread + "Input/output error.\n"}},
      {"the name can't be looked up",
       {},
       {"1", "2"},
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kLookUp, 1, Failure::kOther,
                        "Input/output error");
       },
       {false, unread + "Input/output error.\n"},
       kept},
      {"the last save failed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "2"},
       {},
       {false, kFailed}},
      {"the last save failed, of the text the file holds",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "1"},
       {},
       {true, kFailed}},
      {"every save failed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kCommit, 1);
       },
       {"1"},
       {},
       {false, kFailed}},
  };
  for (const bool windowsRules : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(
          std::string(windowsRules ? "Windows rules: " : "POSIX rules: ") +
          c.name);
      MemoryFileSystem memory(windowsRules ? "\r\n" : "\n", windowsRules);
      FaultFileSystem files(memory);
      if (c.arrange) c.arrange(files, memory);
      std::ostringstream errors;
      StepFile stepFile(files, errors);
      for (const char* text : c.texts) (void)stepFile.replace(text);
      if (c.atTheEnd) c.atTheEnd(files, memory);
      const Outcome& expected =
          windowsRules && c.windows ? *c.windows : c.posix;
      EXPECT_EQ(stepFile.holdsLastText(), expected.holds);
      EXPECT_EQ(errors.str(), expected.told);
    }
  }
}

}  // namespace
}  // namespace sudoku
