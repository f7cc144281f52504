/*
 * Puts things under a name before a game writes there, and looks at files and folders in ways that
 * tell whether they changed. kPlanted pairs each kind of thing with a function that makes it;
 * describe gives a text to compare before and after. The rest goes straight to POSIX and Linux
 * calls, for what the standard library does not offer, such as inode flags and the umask.
 */
#include "tests/planted.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tests/test_helpers.hpp"

namespace sudoku::testing {

const std::vector<Planted> kPlanted = {
    {"a file",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       std::ofstream(name) << "continut vechi";
     },
     false},
    {"a hard link",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       std::filesystem::create_hard_link(outside, name);
     },
     false},
    {"a link to a file outside",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       std::filesystem::create_symlink(outside, name);
     },
     true},
    {"a dangling link",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       // The target is a name beside `outside` that must not exist, or the link would not dangle.
       std::filesystem::create_symlink(outside.parent_path() / "absent", name);
     },
     true},
    {"a FIFO",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       // mkfifo reports failure by its result, unlike the std::filesystem calls here, which throw
       // by themselves.
       if (mkfifo(name.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
     },
     true},
    {"a folder",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       std::filesystem::create_directory(name);
     },
     false},
};

bool writeOver(const std::filesystem::path& path, std::string_view bytes,
               bool keepTime) {
  // Without O_TRUNC the old bytes past the new ones stay: "AB" over "xyz" leaves "ABz". Without
  // O_CREAT a missing file is a failure.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat before {};
  bool done =
      fstat(fd, &before) == 0 && pwrite(fd, bytes.data(), bytes.size(), 0) ==
                                     static_cast<ssize_t>(bytes.size());
  if (done && keepTime) {
    // The times were taken before the write, which moves the modification time, so they can only
    // go back after it.
    const timespec times[] = {before.st_atim, before.st_mtim};
    done = futimens(fd, times) == 0;
  }
  close(fd);
  return done;
}

std::string describe(const std::filesystem::path& path) {
  // symlink_status does not follow a link, so a link is described as itself, dangling or not. Only
  // a regular file is read below: opening a FIFO would wait for a writer.
  const auto status = std::filesystem::symlink_status(path);
  std::string text = std::to_string(static_cast<int>(status.type()));
  if (std::filesystem::is_symlink(status)) {
    text += " -> " + std::filesystem::read_symlink(path).string();
  }
  if (std::filesystem::is_regular_file(status)) text += " " + readFile(path);
  return text;
}

bool setFolderFlag(const std::filesystem::path& folder, int flag, bool on) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // The flags are set as a whole, so the folder's others must be read first and carried over:
    // clearing 4 from 6 leaves 2.
    flags = on ? flags | flag : flags & ~flag;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

unsigned newFileMode() {
  // umask tells the old mask only by setting a new one, so the second call must put it back at
  // once. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

unsigned permissions(const std::filesystem::path& path) {
  struct stat status {};
  // lstat looks at a link itself, not at its target. A result of 0 means either no permissions or
  // a failed lstat.
  if (lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

}  // namespace sudoku::testing
