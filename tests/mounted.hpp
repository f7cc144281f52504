#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

// What the tests that mount a file system share: they run only when asked,
// and as root, as mounting is no business of an ordinary test run or of a
// package build.
namespace sudoku::testing {

// Runs `command` in a shell; its exit status and what it printed, standard
// error included.
std::pair<int, std::string> runCommand(const std::string& command);

// Why a test that mounts a file system with `programs` (of `package`) can't
// run here, or nothing if it can: it runs only with SUDOKU_TEST_MOUNT=ON,
// and as root.
std::string whyNotMounted(std::initializer_list<const char*> programs,
                          const char* package);

// A file system image that a test plays on: made in `folder` (as "image",
// of `size`, as truncate takes it, by `mkfs`, the command and its options,
// given the image's path last) and mounted on a loop device at `disk()`
// from its construction until its destruction, which unmounts it. Where it
// can't be (not asked for, not root, `programs` of `package` missing, or
// the image or the mount refused), why() says why, and the test skips with
// that.
class MountedImage {
 public:
  MountedImage(const std::filesystem::path& folder, const std::string& size,
               const std::string& mkfs,
               std::initializer_list<const char*> programs,
               const char* package);
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  const std::string& why() const { return why_; }
  const std::filesystem::path& disk() const { return disk_; }
  // Unmounts it and mounts it again, as after a power cut; empty if that
  // worked, else what failed.
  std::string remount();

 private:
  std::filesystem::path image_;
  std::filesystem::path disk_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace sudoku::testing
