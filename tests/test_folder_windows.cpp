/*
 * Gives tests a game folder on the real file system of Windows, or of Wine, which is told apart by
 * a function that Wine's ntdll exports. Links are tried rather than assumed, since a call that
 * reports success may have made none. Open files and files held by another program both rest on
 * share modes: a handle that shares nothing conflicts with any other handle that reads or writes
 * the file. Holds run out on threads of the folder's own, which its destructor joins before the
 * files are removed.
 */
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_folder.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

}  // namespace

int wineVersion() {
  static const int version = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return 0;
    using Version = const char* (*)();
    const auto get = reinterpret_cast<Version>(reinterpret_cast<void (*)()>(
        GetProcAddress(ntdll, "wine_get_version")));
    // atoi stops at the first dot, so "8.0" gives 8. The lower bound of 1 keeps a version such as
    // "0.9" from giving 0, which means Windows itself.
    return get == nullptr ? 0 : std::max(1, std::atoi(get()));
  }();
  return version;
}

namespace {

// Whether a symbolic link can be made here: Windows asks a privilege, and
// Wine says it made one and makes none. Tried once, in a folder of its own.
bool linksMade() {
  static const bool made = [] {
    ScopedTempDir probe;
    const fs::path link = probe.path() / "link";
    std::ofstream(probe.path() / "file") << "";
    // A nonzero result is not enough, so the link is looked up too. GetFileAttributesW reads the
    // link itself and not its target.
    return CreateSymbolicLinkW(link.c_str(), (probe.path() / "file").c_str(),
                               0) &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
  }();
  return made;
}

class RealFolder final : public TestFolder {
 public:
  RealFolder() { std::ofstream(outside_.path() / "file") << "al altcuiva"; }
  // Every hold ends, and no read-only file keeps the folder from going.
  ~RealFolder() override {
    // Destroying a thread that is still joinable ends the program, and a file can't be deleted
    // while its holder has it open. The destructor may thus wait for as long as the longest hold
    // still has to run.
    for (std::thread& holder : holders_) holder.join();
    for (const auto& name : listFolder(folder_.path())) {
      SetFileAttributesW(path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  std::string name() const override { return "the real file system"; }
  FileSystem& files() override { return realFileSystem(); }
  bool windowsRules() const override { return true; }
  // The qualifier is needed: a bare wineVersion() would find this member and call itself without
  // end.
  int wineVersion() const override { return testing::wineVersion(); }

  std::optional<std::string> cannot(Need need) const override {
    switch (need) {
      case Need::kFifo:
        return "Windows has no FIFOs";
      case Need::kLink:
        if (!linksMade()) {
          return "a symbolic link takes a privilege on Windows, and Wine "
                 "makes none";
        }
        break;
      case Need::kUnreadableFile:
        return "a file its owner may not read takes an ACL";
      case Need::kRefusedRemovals:
        return "a folder that refuses removals takes an ACL";
      default:
        break;
    }
    return std::nullopt;
  }
  fs::path path(const std::string& name) const override {
    // Names are UTF-8 in the tests; a path built from a plain std::string would be read in the
    // system's code page here.
    return folder_.path() / fs::u8path(name);
  }

  void plant(const std::string& name, Thing thing,
             const std::string& contents) override {
    const fs::path at = path(name);
    switch (thing) {
      case Thing::kFile:
      case Thing::kReadOnlyFile:
        std::ofstream(at, std::ios::binary) << contents;
        if (thing == Thing::kReadOnlyFile) {
          SetFileAttributesW(at.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        break;
      case Thing::kFolder:
        fs::create_directory(at);
        break;
      case Thing::kHardLinkToFile:
        fs::create_hard_link(outside_.path() / "file", at);
        break;
      case Thing::kLinkToFile:
      case Thing::kDanglingLink: {
        // Wine says it made one and makes none; Windows asks a privilege.
        const fs::path to =
            outside_.path() / (thing == Thing::kLinkToFile ? "file" : "absent");
        // The same double check as in linksMade(). It serves a dangling link as well, because the
        // attributes read are those of the link.
        if (!CreateSymbolicLinkW(at.c_str(), to.c_str(), 0) ||
            GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES) {
          throw NotHere{"no symbolic link can be made here"};
        }
        break;
      }
      case Thing::kFifo:
        throw NotHere{"Windows has no FIFOs"};
      case Thing::kUnreadableFile:
        throw NotHere{"a file its owner may not read needs an ACL"};
    }
  }

  void takeAway(const std::string& name) override {
    // Windows refuses to delete a read-only file, so the attribute is cleared first.
    SetFileAttributesW(path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(path(name));
  }

  // A file some handle holds refuses one that shares nothing: in a test,
  // the handle is this process's.
  std::size_t openFiles() const override {
    std::size_t count = 0;
    for (const auto& name : names()) {
      // Share mode 0 makes the open fail if the file is already open for reading or writing.
      // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, so a folder among the names gives
      // no odd error.
      const HANDLE file =
          CreateFileW(path(name).c_str(), GENERIC_READ, 0, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
      } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        // This counts files and not handles: one file opened twice adds 1. A file under holdFor()
        // counts as well, and other errors don't.
        ++count;
      }
    }
    return count;
  }

  std::string look(const std::string& name) const override {
    const DWORD attributes = GetFileAttributesW(path(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "missing";
    // Tested before the folder bit, since a link to a folder carries both.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "folder";
    return "file " + readFile(path(name));
  }

  std::vector<std::string> names() const override {
    return listFolder(folder_.path());
  }

  std::string outside() const override {
    return folderContents(outside_.path());
  }

  void refuseRemovals(bool) override {
    throw NotHere{"a folder that refuses removals needs an ACL"};
  }

  // Another thread stands for the other program: Windows' share modes hold
  // between handles, whoever opened them.
  void holdFor(const std::string& name, int milliseconds) override {
    // Opened on the caller's thread, so the hold already stands when holdFor() returns and a
    // failure can be thrown to the test. The file must exist, and a read-only one can't be held,
    // as write access is asked for.
    const HANDLE held =
        CreateFileW(path(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) throw NotHere{"the file can't be held"};
    // From here the thread owns the handle and closes it when the time is up.
    holders_.emplace_back([held, milliseconds] {
      Sleep(static_cast<DWORD>(milliseconds));
      CloseHandle(held);
    });
  }

 private:
  ScopedTempDir folder_;
  ScopedTempDir outside_;
  std::vector<std::thread> holders_;
};

}  // namespace

std::unique_ptr<TestFolder> realFolder() {
  return std::make_unique<RealFolder>();
}

}  // namespace sudoku::testing
