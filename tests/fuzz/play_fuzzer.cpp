// Plays the whole game on arbitrary bytes as the player's input, from
// sign-in on, in a temporary working folder emptied after every run, so that
// each run starts from the starting board and a clean folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "game/play.hpp"

namespace {

// Drops everything written to it, still going through the formatting.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    return count;
  }
};

std::filesystem::path folder;

void removeFolder() {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string name =
      (std::filesystem::temp_directory_path() / "sudoku-fuzz-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) std::abort();
  folder = name;
  std::filesystem::current_path(folder);
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer drop;
  std::ostream out(&drop);
  sudoku::playGame(in, out, [] { return std::int64_t{1765000000}; });
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
  return 0;
}
