#pragma once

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

}  // namespace sudoku::testing
