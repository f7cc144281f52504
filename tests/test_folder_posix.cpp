/*
 * Gives tests a game folder on a real Linux file system, made of two temporary folders: one where
 * the game plays, and one outside it that holds the file links lead to. Things are planted with
 * plain system calls and looked at without following links, so a link is told from its target.
 * Refused removals come from the append-only flag, which must be off again before the temporary
 * folder can be removed. Whether that flag can be set is found by trying it, and a superuser's
 * powers are laid down only around the call given to asOwner().
 */
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/planted.hpp"
#include "tests/test_folder.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// The powers over files that root has and a file's owner has not: reading
// and writing whatever the modes say, and searching any folder.
constexpr unsigned kOverFiles =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Why a folder can't be made append-only here, or nothing if it can: tried
// once, on a folder of its own.
std::optional<std::string> appendOnlyRefused() {
  // The lambda runs on the first call alone, and its answer serves the rest of the process.
  static const std::optional<std::string> why =
      []() -> std::optional<std::string> {
    if (geteuid() != 0) return "an append-only folder (chattr +a) needs root";
    ScopedTempDir probe;
    if (!setFolderFlag(probe.path(), FS_APPEND_FL, true)) {
      return std::string(
                 "chattr +a is refused in the temporary folder here: ") +
             std::strerror(errno);
    }
    // The flag has to go before `probe` does: nothing can be removed from an append-only folder,
    // and ScopedTempDir ignores a failed removal, so the folder would stay behind.
    setFolderFlag(probe.path(), FS_APPEND_FL, false);
    return std::nullopt;
  }();
  return why;
}

// How many of this process's descriptors lead into `folder`.
std::size_t descriptorsIn(const fs::path& folder) {
  // The slash keeps a folder with a longer name out: a file in "/tmp/sudoku-test-123" doesn't
  // start with "/tmp/sudoku-test-12/". It also leaves out a descriptor of the folder itself.
  const std::string prefix = folder.string() + "/";
  std::size_t count = 0;
  for (const auto& open : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path to = fs::read_symlink(open.path(), error);
    // An entry whose link can't be read, such as a descriptor closed since it was listed, is
    // passed over. The iterator's own descriptor leads into /proc and so doesn't match.
    if (!error && to.string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

class RealFolder final : public TestFolder {
 public:
  RealFolder() { std::ofstream(outside_.path() / "file") << "al altcuiva"; }
  // Runs before the members are destroyed, so that folder_ can be emptied even if a test left
  // removals refused.
  ~RealFolder() override { setFolderFlag(folder_.path(), FS_APPEND_FL, false); }

  std::string name() const override { return "the real file system"; }
  FileSystem& files() override { return realFileSystem(); }
  bool windowsRules() const override { return false; }

  std::optional<std::string> cannot(Need need) const override {
    switch (need) {
      case Need::kHolder:
        return "POSIX programs do not hold files against others";
      case Need::kRefusedRemovals:
        return appendOnlyRefused();
      default:
        return std::nullopt;
    }
  }
  fs::path path(const std::string& name) const override {
    return folder_.path() / name;
  }

  void plant(const std::string& name, Thing thing,
             const std::string& contents) override {
    const fs::path at = path(name);
    switch (thing) {
      case Thing::kFile:
      case Thing::kReadOnlyFile:
      case Thing::kUnreadableFile:
        std::ofstream(at, std::ios::binary) << contents;
        // The stream is a temporary, closed at the end of its statement, so the contents are
        // written before the mode changes. Mode 0444 lets nobody write, and 0200 lets the owner
        // write but not read.
        if (thing == Thing::kReadOnlyFile) chmod(at.c_str(), 0444);
        if (thing == Thing::kUnreadableFile) chmod(at.c_str(), 0200);
        break;
      case Thing::kFolder:
        fs::create_directory(at);
        break;
      case Thing::kLinkToFile:
        fs::create_symlink(outside_.path() / "file", at);
        break;
      case Thing::kHardLinkToFile:
        fs::create_hard_link(outside_.path() / "file", at);
        break;
      case Thing::kDanglingLink:
        // "absent" is not made in outside_, which is what leaves the link dangling.
        fs::create_symlink(outside_.path() / "absent", at);
        break;
      case Thing::kFifo:
        if (mkfifo(at.c_str(), 0600) != 0) throw NotHere{std::strerror(errno)};
        break;
    }
  }

  // fs::remove takes a link away and leaves its target alone; a folder that isn't empty makes it
  // throw.
  void takeAway(const std::string& name) override { fs::remove(path(name)); }

  std::size_t openFiles() const override {
    return descriptorsIn(folder_.path());
  }

  std::string look(const std::string& name) const override {
    // symlink_status doesn't follow links, so a dangling link is "link" and not "missing".
    const fs::file_status status = fs::symlink_status(path(name));
    switch (status.type()) {
      case fs::file_type::not_found:
        return "missing";
      case fs::file_type::directory:
        return "folder";
      case fs::file_type::symlink:
        return "link";
      case fs::file_type::fifo:
        return "fifo";
      default:
        break;
    }
    return "file " + readFile(path(name));
  }

  std::vector<std::string> names() const override {
    return listFolder(folder_.path());
  }

  std::string outside() const override {
    return folderContents(outside_.path());
  }

  void refuseRemovals(bool refuse) override {
    if (!setFolderFlag(folder_.path(), FS_APPEND_FL, refuse)) {
      throw NotHere{std::string("an append-only folder: ") +
                    std::strerror(errno)};
    }
  }

  void holdFor(const std::string&, int) override {
    throw NotHere{"POSIX programs do not hold files against others"};
  }

  // Root's powers over files are left out of this thread's effective set for
  // `act`, and put back however it ends; a user has none to leave out.
  void asOwner(const std::function<void()>& act) override {
    struct Powers {
      Powers() {
        known = syscall(SYS_capget, &header, data) == 0;
        before = data[0].effective;
        // Both powers are in the first of the two 32-bit words that version 3 of the header uses.
        // The permitted set stays as it was, and that is what lets the destructor raise them
        // again.
        data[0].effective &= ~kOverFiles;
        // If either call fails, `dropped` stays false: `act` runs with the powers the thread has,
        // and the destructor restores nothing.
        dropped = known && syscall(SYS_capset, &header, data) == 0;
      }
      ~Powers() {
        if (!dropped) return;
        data[0].effective = before;
        (void)syscall(SYS_capset, &header, data);
      }
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      unsigned before = 0;
      bool known = false;
      bool dropped = false;
    } leftOut;
    act();
  }

 private:
  ScopedTempDir folder_;
  ScopedTempDir outside_;
};

}  // namespace

std::unique_ptr<TestFolder> realFolder() {
  return std::make_unique<RealFolder>();
}

}  // namespace sudoku::testing
