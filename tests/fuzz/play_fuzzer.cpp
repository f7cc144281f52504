// Plays the whole game on arbitrary bytes as the player's input, from
// sign-in on, with a file system in memory made anew for every run, so that
// each run starts from the starting board and an empty folder. After each
// run it checks what must hold whatever was typed: the step file holds
// exactly the last board shown, and the folder holds nothing but the player
// file and the step file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "game/play.hpp"
#include "platform/memory_file_system.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "play_fuzzer: %s\n", what.c_str());
  std::abort();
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

void checkFolder(const sudoku::MemoryFileSystem& files, std::string_view input,
                 const std::string& shown) {
  const auto board = lastBoard(shown);
  if (board && files.read("WriteEasy.txt") != *board) {
    fail("the step file does not hold the last board shown");
  }
  if (files.openFiles() != 0) fail("a file left open");
  for (const std::string& name : files.names()) {
    // Before any board, a player may have taken the step file's name.
    if (name == "WriteEasy.txt" && board) continue;
    if (name != typedName(input) || files.read(name) != "") {
      fail("a stray file in the folder: " + name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::stringbuf in{std::string(input)};
  std::ostringstream out;
  std::ostringstream errors;
  sudoku::MemoryFileSystem files;
  const int status = sudoku::playGame(
      in, out, errors, [] { return std::int64_t{1765000000}; }, files);
  // Saves in memory never fail: nothing is told, and the game ends well.
  if (status != 0 || !errors.str().empty()) fail("a save reported failing");
  checkFolder(files, input, out.str());
  return 0;
}
