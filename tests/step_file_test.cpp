#include "game/step_file.hpp"

#include <gtest/gtest.h>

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
// only bytes read at the end vouch for it, read by its name. Where the name
// refuses the read (a umask that takes the owner's read bit) the file the
// last save kept open vouches, if the name still leads to it; it is kept
// only on a local file system, not on FUSE, whose numbers name names, nor on
// NFS. Without a file kept, the game can't tell its own file changed from
// another put in its place. A failed save told already is not told twice.
// Nothing is held open but the one kept file, and nothing is left aside
// under a hidden name.
TEST(StepFile, HoldsLastTextOrSaysWhyNot) {
  const std::string behind =
      "WriteEasy.txt nu mai contine ultima tabla aratata: a fost ";
  const std::string unread = "WriteEasy.txt nu a putut fi citit inapoi: ";
  const std::string denied = unread + "Permission denied.\n";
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
  const Outcome either{false, behind + "schimbat sau inlocuit de altcineva.\n"};
  // Where the outcome can differ from POSIX rules on a local disk with new
  // files readable: under a umask of 0477 there; on Windows; on FUSE and NFS
  // under that umask, which keep nothing.
  enum class Column { kUmask, kWindows, kMounted };
  using Otherwise = std::vector<std::pair<Column, Outcome>>;
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&, MemoryFileSystem&)> arrange;
    std::vector<const char*> texts;  // saved in turn
    std::function<void(FaultFileSystem&, MemoryFileSystem&)> atTheEnd;
    Outcome posix;
    Otherwise otherwise = {};
  } cases[] = {
      {"nothing shown", {}, {}, {}, kept},
      {"the file as saved",
       {},
       {"1", "2"},
       {},
       kept,
       {{Column::kMounted, {false, denied}}}},
      {"made unreadable to its owner by another program",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.makeUnreadable("WriteEasy.txt");
       },
       {false, denied},
       {{Column::kUmask, kept},
        {Column::kWindows, {false, unread + "Access is denied.\n"}}}},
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
      // Another file stands there: what it holds can't be read.
      {"a copy put in its place, unreadable",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.plant("WriteEasy.txt", {MemoryFileSystem::Kind::kFile, "2",
                                        false, /*unreadable=*/true});
       },
       {false, denied},
       {{Column::kWindows, {false, unread + "Access is denied.\n"}}}},
      {"a copy put in its place, held",
       {},
       {"1", "2"},
       [&](FaultFileSystem& files, MemoryFileSystem& memory) {
         memory.plantFile("WriteEasy.txt", "2");
         deny(files);
       },
       {false, unread + held + ".\n"}},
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
       either,
       {{Column::kUmask, {false, behind + "inlocuit de altcineva.\n"}}}},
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
      {"changed in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "3");
       },
       either,
       {{Column::kUmask, {false, behind + "schimbat de altcineva.\n"}},
        {Column::kMounted, {false, denied}}}},
      {"grown in place",
       {},
       {"1", "2"},
       [](FaultFileSystem&, MemoryFileSystem& memory) {
         memory.changeInPlace("WriteEasy.txt", "23");
       },
       either,
       {{Column::kUmask, {false, behind + "schimbat de altcineva.\n"}},
        {Column::kMounted, {false, denied}}}},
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
      // Looked up only where the kept file is to vouch.
      {"the name can't be looked up",
       {},
       {"1", "2"},
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.failFrom(Call::kLookUp, 1, Failure::kOther,
                        "Input/output error");
       },
       kept,
       {{Column::kUmask, {false, unread + "Input/output error.\n"}},
        {Column::kMounted, {false, denied}}}},
      // The kept file, the one too many, is let go and the save tried again.
      {"no descriptor left for a save",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCreate, 2, 2, Failure::kNoDescriptors,
                    "Too many open files");
       },
       {"1", "2"},
       {},
       {false, testing::saveFailedLine("Too many open files")},
       {{Column::kUmask, kept}}},
      {"the last save failed",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "2"},
       {},
       {false, kFailed}},
      // The kept file was let go before the commit that failed.
      {"the last save failed, of the text the file holds",
       [](FaultFileSystem& files, MemoryFileSystem&) {
         files.fail(Call::kCommit, 2, 2);
       },
       {"1", "1"},
       {},
       {true, kFailed},
       {{Column::kUmask, {false, kFailed + denied}},
        {Column::kMounted, {false, kFailed + denied}}}},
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
    Mount mount;
    bool unreadable;  // new files, under the umask
    std::optional<Column> column;
  } columns[] = {
      {"POSIX", false, Mount::kLocal, false, std::nullopt},
      {"POSIX, umask 0477", false, Mount::kLocal, true, Column::kUmask},
      {"Windows", true, Mount::kLocal, false, Column::kWindows},
      {"FUSE, umask 0477", false, Mount::kFuse, true, Column::kMounted},
      {"NFS, umask 0477", false, Mount::kNfs, true, Column::kMounted},
  };
  for (const auto& column : columns) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(column.name) + ": " + c.name);
      MemoryFileSystem memory(column.windows ? "\r\n" : "\n", column.windows,
                              column.mount);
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
      EXPECT_LE(memory.openFiles(), column.column == Column::kUmask ? 1u : 0u);
      for (const std::string& name : memory.names()) {
        EXPECT_EQ(name.rfind("WriteEasy.txt", 0), 0u) << name;
      }
    }
  }
}

}  // namespace
}  // namespace sudoku
