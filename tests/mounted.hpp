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

// Makes `image`, a file system image of `size` (as truncate takes it), with
// `mkfs` (the command and its options, given the image's path last), and
// mounts it on a loop device at the folder `at`. Empty if it did; else why
// it could not.
std::string mountNewImage(const std::filesystem::path& image,
                          const std::string& size, const std::string& mkfs,
                          const std::filesystem::path& at);

}  // namespace sudoku::testing
