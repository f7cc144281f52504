// Plays the whole game on arbitrary bytes as the player's input, from
// sign-in on, in a temporary working folder emptied after every run, so that
// each run starts from the starting board and a clean folder. After each run
// it checks what must hold whatever was typed: the step file holds exactly
// the last board shown, and the folder holds nothing but the player file and
// the step file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "game/play.hpp"

namespace {

namespace fs = std::filesystem;

fs::path folder;

void removeFolder() {
  std::error_code error;
  fs::remove_all(folder, error);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "play_fuzzer: %s\n", what.c_str());
  std::abort();
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the step file must hold after `shown` was printed: the last board
// on the screen under its header, or nothing if no board was shown.
std::optional<std::string> lastBoard(const std::string& shown) {
  constexpr std::string_view kSeparator = "+-------+-------+-------+\n";
  constexpr std::size_t kBoardLines = 13;
  const std::size_t closing = shown.rfind(kSeparator);
  if (closing == std::string::npos) return std::nullopt;
  const std::size_t length = kBoardLines * kSeparator.size();
  if (closing + kSeparator.size() < length) fail("a board cut short");
  const std::size_t start = closing + kSeparator.size() - length;
  if (shown.compare(start, kSeparator.size(), kSeparator) != 0) {
    fail("a board cut short");
  }
  return "Pas nou\n\n" + shown.substr(start, length - 1);
}

// The name typed at sign-in: the first line without its line break.
std::string typedName(std::string_view input) {
  std::string name(input.substr(0, input.find('\n')));
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

void checkFolder(std::string_view input, const std::string& shown) {
  const auto board = lastBoard(shown);
  const fs::path stepFile = folder / "WriteEasy.txt";
  if (board && readFile(stepFile) != *board) {
    fail("the step file does not hold the last board shown");
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Before any board, a player may have taken the step file's name.
    if (name == "WriteEasy.txt" && board) continue;
    if (name != typedName(input) || !entry.is_regular_file() ||
        entry.file_size() != 0) {
      fail("a stray file in the folder: " + name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string name =
      (fs::temp_directory_path() / "sudoku-fuzz-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) std::abort();
  folder = name;
  fs::current_path(folder);
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  sudoku::playGame(in, out, [] { return std::int64_t{1765000000}; });
  checkFolder(input, out.str());
  for (const auto& entry : fs::directory_iterator(folder)) {
    fs::remove_all(entry.path());
  }
  return 0;
}
