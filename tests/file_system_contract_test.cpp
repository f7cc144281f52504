// The contract of a file system, held by every one: the real one the game
// ships on this platform and the one in memory that the other tests play on,
// under POSIX rules and Windows'. The same rows run over each, with what
// POSIX rules expect and, where they differ, what Windows expects (and Wine,
// where it does less than Windows), so that the file system in memory can't
// drift from the real ones where they run the row. The memory columns are
// models: of a local POSIX disk, and of NTFS as Windows documents it. Where
// Wine has its own column, or a row can't be set up under Wine, Windows'
// column is held against the model alone. A row that a folder can't set up
// (a FIFO on Windows, another program's hold on POSIX) is left out of its
// run, which says why; a row that runs and can't set up what it needs fails,
// never passes with nothing asserted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_folder.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

constexpr std::string_view kText = "tabla noua";
const std::string kTarget = "WriteEasy.txt";
const std::string kTemporary = "WriteEasy.txt.1.tmp";

struct Expected {
  Failure failure;
  std::string seen;  // what the row looked at after the call
};

const char* nameOf(Need need) {
  switch (need) {
    case Need::kFifo:
      return "a FIFO";
    case Need::kLink:
      return "a symbolic link";
    case Need::kUnreadableFile:
      return "a file its owner may not read";
    case Need::kRefusedRemovals:
      return "a folder that refuses removals";
    case Need::kHolder:
      return "another program's hold";
    case Need::kBytePaths:
      return "names that are bytes";
  }
  return "";
}

// Where a folder's file system answers otherwise than POSIX rules.
enum class Rules { kWindows, kWine, kWine8 };

bool follows(const TestFolder& folder, Rules rules) {
  switch (rules) {
    case Rules::kWindows:
      return folder.windowsRules();
    case Rules::kWine:
      return folder.wineVersion() != 0;
    case Rules::kWine8:
      return folder.wineVersion() == 8;
  }
  return false;
}

struct Row {
  const char* name;
  std::function<Status(TestFolder&, std::string& seen)> act;
  Expected posix;
  // Where other rules expect otherwise: the last that a folder follows
  // holds (Wine after Windows).
  std::vector<std::pair<Rules, Expected>> otherwise = {};
  std::vector<Need> needs = {};  // what the row sets up beyond files
};

// Everything in the folder, as "name=what" for each name.
std::string listing(const TestFolder& folder) {
  std::string text;
  for (const std::string& name : folder.names()) {
    text += (text.empty() ? "" : "; ") + name + "=" + folder.look(name);
  }
  return text;
}

// The names in the folder, without a look at what they hold.
std::string names(const TestFolder& folder) {
  std::string text;
  for (const std::string& name : folder.names()) {
    text += (text.empty() ? "" : "; ") + name;
  }
  return text;
}

// A temporary file for the step file, holding kText, synced.
Status writeTemporary(TestFolder& folder,
                      std::unique_ptr<TemporaryFile>& file) {
  Status status = folder.files().createTemporary(folder.path(kTemporary),
                                                 folder.path(kTarget), file);
  std::size_t written = 0;
  if (status.ok()) status = file->write(kText, written);
  if (status.ok() && written != kText.size()) {
    status = Status(Failure::kOther, "a partial write");
  }
  if (status.ok()) status = file->sync();
  return status;
}

// Writes a temporary file, calls `then` on it, discards it if `then` left
// it, and shows the folder after that.
Status withTemporary(TestFolder& folder, std::string& seen,
                     const std::function<Status(TemporaryFile&)>& then) {
  std::unique_ptr<TemporaryFile> file;
  Status status = writeTemporary(folder, file);
  if (!status.ok()) return status;
  status = then(*file);
  if (!status.ok()) {
    const Status discarded = file->discard();
    seen = discarded.ok() ? "" : "not discarded: " + discarded.reason() + "; ";
  }
  seen += listing(folder);
  return status;
}

Status commitOver(TestFolder& folder, std::string& seen, Thing thing) {
  folder.plant(kTarget, thing, "vechi");
  return withTemporary(folder, seen,
                       [](TemporaryFile& file) { return file.commit(); });
}

Status readTarget(TestFolder& folder, std::string& seen) {
  return folder.files().readSmallFile(folder.path(kTarget), kText.size(), seen);
}

Status readPlanted(TestFolder& folder, std::string& seen, Thing thing,
                   const std::string& contents = std::string(kText)) {
  folder.plant(kTarget, thing, contents);
  return readTarget(folder, seen);
}

// How many files of the folder this process holds open: "none", or how
// many.
std::string held(const TestFolder& folder) {
  const std::size_t open = folder.openFiles();
  return open == 0 ? "none" : std::to_string(open);
}

// A folder to run the rows over, by the name its test gives it.
struct Folder {
  const char* name;
  std::unique_ptr<TestFolder> (*make)();
};
void PrintTo(const Folder& folder, std::ostream* out) { *out << folder.name; }
std::unique_ptr<TestFolder> memoryPosix() { return memoryFolder(false); }
std::unique_ptr<TestFolder> memoryWindows() { return memoryFolder(true); }

class FileSystemContract : public ::testing::TestWithParam<Folder> {
 protected:
  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      const std::unique_ptr<TestFolder> folder = GetParam().make();
      std::optional<std::string> why;
      for (const Need need : row.needs) {
        const std::optional<std::string> reason = folder->cannot(need);
        if (reason && !why) why = std::string(nameOf(need)) + ": " + *reason;
      }
      if (why) {
        std::cout << "left out here: " << row.name << ", which needs " << *why
                  << "\n";
        continue;
      }
      SCOPED_TRACE(folder->name() + ": " + row.name);
      const Expected* expected = &row.posix;
      for (const auto& [rules, other] : row.otherwise) {
        if (follows(*folder, rules)) expected = &other;
      }
      std::string seen;
      Status status;
      const std::string outside = folder->outside();
      try {
        folder->asOwner([&] { status = row.act(*folder, seen); });
      } catch (const NotHere& notHere) {
        ADD_FAILURE() << "set up where it can't be: " << notHere.why;
        continue;
      }
      EXPECT_EQ(folder->outside(), outside) << "changed outside the folder";
      EXPECT_EQ(status.failure(), expected->failure) << status.reason();
      EXPECT_EQ(seen, expected->seen);
    }
  }
};

TEST_P(FileSystemContract, CreateEmpty) {
  const auto over = [](Thing thing) {
    return [thing](TestFolder& folder, std::string& seen) {
      folder.plant("Ana", thing, "scor");
      const Status status = folder.files().createEmpty(folder.path("Ana"));
      seen = listing(folder);
      return status;
    };
  };
  run({
      {"under a free name",
       [](TestFolder& folder, std::string& seen) {
         const Status status = folder.files().createEmpty(folder.path("Ana"));
         seen = listing(folder);
         return status;
       },
       {Failure::kNone, "Ana=file "}},
      {"over a file", over(Thing::kFile), {Failure::kExists, "Ana=file scor"}},
      {"over a folder", over(Thing::kFolder), {Failure::kExists, "Ana=folder"}},
      {"over a link to a file",
       over(Thing::kLinkToFile),
       {Failure::kExists, "Ana=link"},
       {},
       {Need::kLink}},
      {"over a hard link to a file outside",
       over(Thing::kHardLinkToFile),
       {Failure::kExists, "Ana=file al altcuiva"}},
      {"over a dangling link",
       over(Thing::kDanglingLink),
       {Failure::kExists, "Ana=link"},
       {},
       {Need::kLink}},
      {"over a FIFO",
       over(Thing::kFifo),
       {Failure::kExists, "Ana=fifo"},
       {},
       {Need::kFifo}},
      {"in a folder that is not there",
       [](TestFolder& folder, std::string& seen) {
         const Status status =
             folder.files().createEmpty(folder.path("joc") / "Ana");
         seen = listing(folder);
         return status;
       },
       {Failure::kNotFound, ""}},
      {"under a name of 256 bytes",
       [](TestFolder& folder, std::string& seen) {
         const Status status =
             folder.files().createEmpty(folder.path(std::string(256, 'a')));
         seen = listing(folder);
         return status;
       },
       {Failure::kOther, ""},
       {{Rules::kWine, {Failure::kNotFound, ""}}}},
      {"under a name taken in another case",
       [](TestFolder& folder, std::string& seen) {
         folder.plant("Ana", Thing::kFile, "scor");
         const Status status = folder.files().createEmpty(folder.path("aNA"));
         seen = listing(folder);
         return status;
       },
       {Failure::kNone, "Ana=file scor; aNA=file "},
       {{Rules::kWindows, {Failure::kExists, "Ana=file scor"}}}},
  });
}

TEST_P(FileSystemContract, TemporaryFile) {
  const auto commit = [](TemporaryFile& file) { return file.commit(); };
  const std::string saved = kTarget + "=file " + std::string(kText);
  run({
      {"committed where nothing stands",
       [&](TestFolder& folder, std::string& seen) {
         return withTemporary(folder, seen, commit);
       },
       {Failure::kNone, saved}},
      {"committed over a file",
       [](TestFolder& folder, std::string& seen) {
         return commitOver(folder, seen, Thing::kFile);
       },
       {Failure::kNone, saved}},
      // The link is replaced, never written through.
      {"committed over a link",
       [](TestFolder& folder, std::string& seen) {
         return commitOver(folder, seen, Thing::kLinkToFile);
       },
       {Failure::kNone, saved},
       {},
       {Need::kLink}},
      // Refused in the system's own words.
      {"committed over a folder",
       [](TestFolder& folder, std::string& seen) {
         const Status status = commitOver(folder, seen, Thing::kFolder);
         seen = status.reason() + ": " + seen;
         return status;
       },
       {Failure::kOther, "Is a directory: " + kTarget + "=folder"},
       {{Rules::kWindows,
         {Failure::kDenied, "Access is denied: " + kTarget + "=folder"}},
        {Rules::kWine,
         {Failure::kDenied, "Access denied: " + kTarget + "=folder"}}}},
      {"committed over a hard link to a file outside",
       [](TestFolder& folder, std::string& seen) {
         return commitOver(folder, seen, Thing::kHardLinkToFile);
       },
       {Failure::kNone, saved}},
      {"committed over a read-only file",
       [](TestFolder& folder, std::string& seen) {
         return commitOver(folder, seen, Thing::kReadOnlyFile);
       },
       {Failure::kNone, saved},
       {{Rules::kWindows, {Failure::kDenied, kTarget + "=file vechi"}},
        {Rules::kWine8, {Failure::kNone, saved}}}},
      {"committed after another program took it away",
       [](TestFolder& folder, std::string& seen) {
         return withTemporary(folder, seen, [&](TemporaryFile& file) {
           folder.takeAway(kTemporary);
           return file.commit();
         });
       },
       {Failure::kNotFound, ""},
       {{Rules::kWindows, {Failure::kDenied, ""}},
        {Rules::kWine, {Failure::kNone, saved}}}},
      {"discarded",
       [](TestFolder& folder, std::string& seen) {
         folder.plant(kTarget, Thing::kFile, "vechi");
         return withTemporary(
             folder, seen, [](TemporaryFile& file) { return file.discard(); });
       },
       {Failure::kNone, kTarget + "=file vechi"}},
      // Another program took it away: the name is gone, as a removal wants.
      {"discarded after another program took it away",
       [](TestFolder& folder, std::string& seen) {
         return withTemporary(folder, seen, [&](TemporaryFile& file) {
           folder.takeAway(kTemporary);
           return file.discard();
         });
       },
       {Failure::kNone, ""}},
      {"destroyed before a commit or a discard",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         const Status status = writeTemporary(folder, file);
         file.reset();
         seen = listing(folder);
         return status;
       },
       {Failure::kNone, ""}},
      // A removal that failed is tried again only when its owner asks:
      // destroyed once the folder allows removals again, the file stays.
      {"destroyed after a removal the folder refused",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         folder.refuseRemovals(true);
         if (status.ok()) status = file->discard();
         folder.refuseRemovals(false);
         file.reset();
         seen = listing(folder);
         return status;
       },
       {Failure::kDenied, kTemporary + "=file " + std::string(kText)},
       {},
       {Need::kRefusedRemovals}},
      // Once committed or removed, the name may be another program's: a
      // discard called again leaves whatever stands there.
      {"discarded again after its commit",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->commit();
         folder.plant(kTemporary, Thing::kFile, "altcuiva");
         if (status.ok()) status = file->discard();
         seen = listing(folder);
         return status;
       },
       {Failure::kNone, kTarget + "=file " + std::string(kText) + "; " +
                            kTemporary + "=file altcuiva"}},
      {"discarded again after its removal",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->discard();
         folder.plant(kTemporary, Thing::kFile, "altcuiva");
         if (status.ok()) status = file->discard();
         seen = listing(folder);
         return status;
       },
       {Failure::kNone, kTemporary + "=file altcuiva"}},
      // Ended once, it is ended: a second commit, whatever stands under its
      // name by then, and a commit after a discard, are refused and change
      // nothing.
      {"committed again after its commit",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->commit();
         folder.plant(kTemporary, Thing::kFile, "altcuiva");
         if (status.ok()) status = file->commit();
         seen = listing(folder);
         return status;
       },
       {Failure::kOther, kTarget + "=file " + std::string(kText) + "; " +
                             kTemporary + "=file altcuiva"}},
      {"committed after its removal",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->discard();
         folder.plant(kTemporary, Thing::kFile, "altcuiva");
         if (status.ok()) status = file->commit();
         seen = listing(folder);
         return status;
       },
       {Failure::kOther, kTemporary + "=file altcuiva"}},
      // A discard that failed ended the file too: it is never renamed over
      // the target after it.
      {"committed after a discard that failed",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         folder.refuseRemovals(true);
         const Status discarded = status.ok() ? file->discard() : status;
         folder.refuseRemovals(false);
         if (status.ok()) status = file->commit();
         seen = (discarded.ok() ? "discarded; " : "not discarded; ") +
                listing(folder);
         return status;
       },
       {Failure::kOther,
        "not discarded; " + kTemporary + "=file " + std::string(kText)},
       {},
       {Need::kRefusedRemovals}},
      // Nothing of the save's stays open after a commit, nor after one that
      // failed and the discard that follows it.
      {"committed",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->commit();
         seen = "open: " + held(folder);
         return status;
       },
       {Failure::kNone, "open: none"}},
      {"discarded after a commit that failed",
       [](TestFolder& folder, std::string& seen) {
         folder.plant(kTarget, Thing::kFolder, "");
         std::unique_ptr<TemporaryFile> file;
         Status status = writeTemporary(folder, file);
         if (status.ok()) status = file->commit();
         (void)file->discard();
         seen = "open: " + held(folder) + "; " + listing(folder);
         return status;
       },
       {Failure::kOther, "open: none; " + kTarget + "=folder"},
       {{Rules::kWindows,
         {Failure::kDenied, "open: none; " + kTarget + "=folder"}}}},
      {"made while another lives",
       [](TestFolder& folder, std::string& seen) {
         std::unique_ptr<TemporaryFile> first;
         std::unique_ptr<TemporaryFile> second;
         Status status = writeTemporary(folder, first);
         if (status.ok()) {
           status = folder.files().createTemporary(
               folder.path("b.tmp"), folder.path(kTarget), second);
         }
         seen = names(folder);
         return status;
       },
       {Failure::kOther, kTemporary}},
  });
}

TEST_P(FileSystemContract, ReadSmallFile) {
  const std::string text(kText);
  run({
      {"nothing there", readTarget, {Failure::kNotFound, ""}},
      {"a file of the size asked",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kFile);
       },
       {Failure::kNone, text}},
      {"a shorter file",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kFile, "tabla");
       },
       {Failure::kNone, "tabla"}},
      {"a larger file",
       [&](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kFile, text + "!");
       },
       {Failure::kTooLarge, ""}},
      {"a link to a file",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kLinkToFile);
       },
       {Failure::kNotAFile, ""},
       {},
       {Need::kLink}},
      // Refused at once: a wait for a writer would hold the game.
      {"a FIFO",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kFifo);
       },
       {Failure::kNotAFile, ""},
       {},
       {Need::kFifo}},
      {"a folder",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kFolder);
       },
       {Failure::kNotAFile, ""}},
      {"a file its owner may not read",
       [](TestFolder& folder, std::string& seen) {
         return readPlanted(folder, seen, Thing::kUnreadableFile);
       },
       {Failure::kDenied, ""},
       {},
       {Need::kUnreadableFile}},
      // "Try again" at once: the end's read is the one that waits.
      {"a file another program holds",
       [](TestFolder& folder, std::string& seen) {
         folder.plant(kTarget, Thing::kFile, std::string(kText));
         folder.holdFor(kTarget, 1500);
         const auto started = std::chrono::steady_clock::now();
         const Status status = readTarget(folder, seen);
         const auto waited = std::chrono::steady_clock::now() - started;
         if (waited > std::chrono::milliseconds(1000)) seen += "waited for";
         return status;
       },
       {Failure::kTryAgain, ""},
       {},
       {Need::kHolder}},
  });
}

TEST_P(FileSystemContract, NamesTyped) {
  // A name, and whether it names the file as typed, read back as UTF-8.
  const auto converted = [](const std::string& typed) {
    return [typed](TestFolder& folder, std::string& seen) {
      const std::filesystem::path name = folder.files().pathFromName(typed);
      seen = name.empty()               ? "no name"
             : name.u8string() == typed ? "a name"
                                        : "another name";
      return Status();
    };
  };
  run({
      {"letters", converted("Ana Maria"), {Failure::kNone, "a name"}},
      {"Romanian letters",
       converted("\xc8\x98tefan \xc4\x82\xc3\xae\xc3\xa2\xc8\x9b"),
       {Failure::kNone, "a name"}},
      // Windows names are Unicode: bytes that are not UTF-8 name no file,
      // never one with a replacement character.
      {"bytes that are not UTF-8",
       converted("An\xff"),
       {Failure::kNone, "a name"},
       {{Rules::kWindows, {Failure::kNone, "no name"}}},
       {Need::kBytePaths}},
      {"a three-byte UTF-8 sequence cut short",
       converted("An\xe2"),
       {Failure::kNone, "a name"},
       {{Rules::kWindows, {Failure::kNone, "no name"}}},
       {Need::kBytePaths}},
      {"a UTF-8 sequence cut short",
       converted("An\xc8"),
       {Failure::kNone, "a name"},
       {{Rules::kWindows, {Failure::kNone, "no name"}}},
       {Need::kBytePaths}},
  });
}

std::string folderName(const ::testing::TestParamInfo<Folder>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Every, FileSystemContract,
    ::testing::Values(Folder{"MemoryPosixRules", &memoryPosix},
                      Folder{"MemoryWindowsRules", &memoryWindows},
                      Folder{"Real", &realFolder}),
    folderName);

}  // namespace
}  // namespace sudoku::testing
