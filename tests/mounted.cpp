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
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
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

std::string mountNewImage(const std::filesystem::path& image,
                          const std::string& size, const std::string& mkfs,
                          const std::filesystem::path& at) {
  const auto made = runCommand("truncate -s " + size + " " + image.string() +
                               " && " + mkfs + " " + image.string());
  if (made.first != 0) return "the image can't be made: " + made.second;
  const auto mounted =
      runCommand("mount -o loop " + image.string() + " " + at.string());
  if (mounted.first != 0) {
    return "a loop device can't be mounted here: " + mounted.second;
  }
  return "";
}

}  // namespace sudoku::testing
