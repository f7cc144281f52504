#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.hpp"
#include "tests/test_folder.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::listFolder;
using testing::readFile;
using testing::ScopedTempDir;
using Names = std::vector<std::string>;

TEST(FileSystem, SaveWritesWindowsLineBreaksAndTakesNoNameInUse) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  const fs::path taken = temporaryName(realFileSystem(), target, 0);
  fs::create_directory(taken);
  std::ofstream(target) << "o tabla veche, mai lunga decat cea noua";
  ASSERT_TRUE(
      replaceFile(realFileSystem(), target, "Pas nou\n\n+---+").status.ok());
  EXPECT_EQ(readFile(target), "Pas nou\r\n\r\n+---+");
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_EQ(listFolder(folder.path()).size(), 2u);
}

// A program that opens every temporary file it finds in a folder, as virus
// scanners and indexers do, sharing `share` and holding each for `hold`
// milliseconds, until it is stopped; it counts the files it could open.
class Scanner {
 public:
  Scanner(const fs::path& folder, DWORD share, DWORD hold)
      : thread_([this, folder, share, hold] {
          while (scanning_) {
            for (const auto& name : listFolder(folder)) {
              if (name.size() < 4 ||
                  name.compare(name.size() - 4, 4, ".tmp") != 0) {
                continue;
              }
              const HANDLE held = CreateFileW(
                  (folder / name).c_str(), GENERIC_READ, share, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
              if (held != INVALID_HANDLE_VALUE) {
                ++opened_;
                Sleep(hold);
                CloseHandle(held);
              }
            }
          }
        }) {}
  ~Scanner() { stop(); }

  // Stops scanning; how many files it opened.
  int stop() {
    scanning_ = false;
    if (thread_.joinable()) thread_.join();
    return opened_;
  }

 private:
  std::atomic<bool> scanning_{true};
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// A scanner that opens each new file for a moment, sharing reading and
// writing but not deletion, finds no temporary file it can open: every save
// works and none is left.
TEST(FileSystem, ScannersCanNotHoldTheTemporaryFile) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  Scanner scanner(folder.path(), FILE_SHARE_READ | FILE_SHARE_WRITE, 30);
  int saved = 0;
  for (int save = 0; save < 300; ++save) {
    saved +=
        replaceFile(realFileSystem(), target, "Pas nou\n\ntabla").status.ok();
  }
  EXPECT_EQ(scanner.stop(), 0);
  EXPECT_EQ(saved, 300);
  EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
}

// Another program that holds the step file itself, sharing reading only, as
// a scanner or a viewer does: a hold of a moment delays the save, which is
// tried again; one that lasts fails it with the system's words after a short
// wait. Either way no temporary file is left.
TEST(FileSystem, SaveOfAStepFileAnotherProgramHolds) {
  const struct {
    const char* name;
    DWORD hold;  // milliseconds
    bool saved;
  } cases[] = {
      {"a scanner, for a moment", 60, true},
      {"a viewer, throughout", 2000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const fs::path target = folder.path() / "WriteEasy.txt";
    std::ofstream(target) << "vechi";
    const HANDLE holder =
        CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread lettingGo([&] {
      Sleep(c.hold);
      CloseHandle(holder);
    });
    const ULONGLONG started = GetTickCount64();
    const Status status = replaceFile(realFileSystem(), target, "nou").status;
    const ULONGLONG waited = GetTickCount64() - started;
    lettingGo.join();
    EXPECT_EQ(status.ok(), c.saved) << status.reason();
    EXPECT_EQ(status.reason().empty(), c.saved);
    EXPECT_LT(waited, 1000u);
    EXPECT_EQ(readFile(target), c.saved ? "nou" : "vechi");
    EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
  }
}

// Another program that has the temporary file open for its attributes only,
// as an indexer may (no share mode refuses that), keeps its name pending
// deletion until it lets go: the discard waits for that, as a commit waits
// for a holder, and does not call the removal failed.
TEST(FileSystem, ADiscardWaitsForAnotherProgramToLetTheNameGo) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  const fs::path path = folder.path() / "WriteEasy.txt.1.tmp";
  std::unique_ptr<TemporaryFile> file;
  ASSERT_TRUE(realFileSystem().createTemporary(path, target, file).ok());
  const HANDLE indexer =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(indexer, INVALID_HANDLE_VALUE);
  std::thread lettingGo([&] {
    Sleep(100);
    CloseHandle(indexer);
  });
  const Status status = file->discard();
  lettingGo.join();
  EXPECT_TRUE(status.ok()) << status.reason();
  EXPECT_EQ(listFolder(folder.path()), Names{});
}

// What waiting does not clear fails the save at once, without the retry
// that a scanner's hold gets, and with the system's words.
TEST(FileSystem, SaveFailsAtOnceOnWhatWillNotClear) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> arrange;
    bool readOnly;
  } cases[] = {
      {"a read-only step file",
       [](const fs::path& target) {
         std::ofstream(target) << "vechi";
         SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
       },
       true},
      {"a folder under the step file's name",
       [](const fs::path& target) { fs::create_directory(target); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const fs::path target = folder.path() / "WriteEasy.txt";
    c.arrange(target);
    const Names before = listFolder(folder.path());
    const ULONGLONG started = GetTickCount64();
    const Status status = replaceFile(realFileSystem(), target, "nou").status;
    const ULONGLONG took = GetTickCount64() - started;
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Wine 8 replaces a read-only file, where Windows and Wine 10 refuse.
    if (c.readOnly && testing::wineVersion() == 8) {
      EXPECT_TRUE(status.ok()) << status.reason();
      continue;
    }
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.reason().empty());
    EXPECT_LT(took, 150u) << "waited as if another program held it";
    EXPECT_EQ(listFolder(folder.path()), before);
  }
}

// A file pending deletion under the first temporary name takes that name
// as surely as any file: the save goes on under the next one. (Windows
// refuses to open such a file; Wine reports it as existing. Both must end
// in a save.)
TEST(FileSystem, ANamePendingDeletionIsTaken) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  const fs::path first = temporaryName(realFileSystem(), target, 0);
  const HANDLE pending =
      CreateFileW(first.c_str(), GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(pending, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(DeleteFileW(first.c_str()));
  const Status status = replaceFile(realFileSystem(), target, "nou").status;
  CloseHandle(pending);
  EXPECT_TRUE(status.ok()) << status.reason();
  EXPECT_EQ(readFile(target), "nou");
  EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
}

// A failed save deletes its temporary file while it still holds it: a
// scanner that opens every new file, sharing its deletion too, finds none it
// can open in between.
TEST(FileSystem, AFailedSaveLeavesNoMomentToAScanner) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  fs::create_directory(target);  // fails every save at once
  Scanner scanner(folder.path(),
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  int failed = 0;
  for (int save = 0; save < 300; ++save) {
    failed += !replaceFile(realFileSystem(), target, "nou").status.ok();
  }
  EXPECT_EQ(scanner.stop(), 0);
  EXPECT_EQ(failed, 300);
  EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
}

}  // namespace
}  // namespace sudoku
