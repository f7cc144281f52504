/*
 * Makes a disk image, puts a file system on it and mounts it through a loop device by running
 * shell commands, keeping a failed command's output as text. The constructor asks whyNotMounted
 * first, then makes the image, then mounts it, and stops at the step that fails. What mounted_
 * holds decides whether the destructor has a mount to undo.
 */
#include "tests/mounted.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sudoku::testing {

std::pair<int, std::string> runCommand(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, std::strerror(errno)};
  // The output is read to its end before pclose waits, so a command that prints a lot can't block
  // on a full pipe. A line over 511 characters comes in pieces that join again.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  // pclose gives a wait status, not an exit code; a command ended by a signal has no exit code and
  // gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string whyNotMounted(std::initializer_list<const char*> programs,
                          const char* package) {
  const char* mount = std::getenv("SUDOKU_TEST_MOUNT");
  if (mount == nullptr || std::string(mount) != "ON") {
    return "it mounts a file system: run it as root with SUDOKU_TEST_MOUNT=ON";
  }
  if (geteuid() != 0) return "mounting a file system needs root";
  for (const char* program : programs) {
    if (runCommand(std::string("command -v ") + program).first != 0) {
      return std::string(program) + " is not installed (package " + package +
             ")";
    }
  }
  return "";
}

MountedImage::MountedImage(const std::filesystem::path& folder,
                           const std::string& size, const std::string& mkfs,
                           std::initializer_list<const char*> programs,
                           const char* package)
    : image_(folder / "image"), disk_(folder / "disk") {
  why_ = whyNotMounted(programs, package);
  if (!why_.empty()) return;
  std::filesystem::create_directories(disk_);
  // The && keeps mkfs from running on an image that truncate could not make.
  const auto made = runCommand("truncate -s " + size + " " + image_.string() +
                               " && " + mkfs + " " + image_.string());
  if (made.first != 0) {
    why_ = "the image can't be made: " + made.second;
    return;
  }
  const auto mounted =
      runCommand("mount -o loop " + image_.string() + " " + disk_.string());
  if (mounted.first != 0) {
    why_ = "a loop device can't be mounted here: " + mounted.second;
    return;
  }
  mounted_ = true;
}

MountedImage::~MountedImage() {
  if (mounted_) (void)runCommand("umount " + disk_.string());
}

std::string MountedImage::remount() {
  const auto unmounted = runCommand("umount " + disk_.string());
  mounted_ = false;
  if (unmounted.first != 0) return "umount: " + unmounted.second;
  const auto mounted =
      runCommand("mount -o loop " + image_.string() + " " + disk_.string());
  // mounted_ is still false here, so the destructor won't unmount; why_ keeps its old value, and
  // only the returned text tells of the failure.
  if (mounted.first != 0) return "mount: " + mounted.second;
  mounted_ = true;
  return "";
}

}  // namespace sudoku::testing
