// Plays the whole game on arbitrary bytes, with a file system in memory made
// anew for every run, so that each run starts from the starting board and an
// empty folder. The first bytes choose two faults of that file system (the
// call that fails, from which call on and for how many, and how) and how
// much a write takes; the rest is the player's input. After each run it
// checks what must hold whatever was typed and whatever failed: nothing is
// left open; the folder holds the player file, the step file and at most one
// temporary file, which standard error then names; the exit status is 0 only
// if the step file holds the last board shown and 3 only if not; and a power
// cut at any call leaves the step file missing only before the first save,
// and otherwise a whole board that the game showed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "game/play.hpp"
#include "platform/memory_file_system.hpp"

namespace {

using sudoku::Failure;
using sudoku::MemoryFileSystem;
using Call = MemoryFileSystem::Call;

constexpr std::string_view kSeparator = "+-------+-------+-------+\n";
constexpr std::size_t kBoardLines = 13;
constexpr std::size_t kBoardBytes = kBoardLines * kSeparator.size();
// The bytes that choose the faults: four for each of two, one for the writes.
constexpr std::size_t kFaultBytes = 9;

// The screen, kept in one string that the checks read as it grows, without
// a copy at every call.
class Screen : public std::streambuf {
 public:
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string text_;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "play_fuzzer: %s\n", what.c_str());
  std::abort();
}

// The step file's text of the board that ends at `end` on the screen.
std::string savedBoard(const std::string& shown, std::size_t end) {
  if (end < kBoardBytes) fail("a board cut short");
  const std::size_t start = end - kBoardBytes;
  if (shown.compare(start, kSeparator.size(), kSeparator) != 0) {
    fail("a board cut short");
  }
  return "Pas nou\n\n" + shown.substr(start, kBoardBytes - 1);
}

// What the step file must hold after `shown` was printed: the last board
// on the screen under its header, or nothing if no board was shown.
std::optional<std::string> lastBoard(const std::string& shown) {
  const std::size_t closing = shown.rfind(kSeparator);
  if (closing == std::string::npos) return std::nullopt;
  return savedBoard(shown, closing + kSeparator.size());
}

// The name typed at sign-in: the first line without its line break or a
// byte-order mark before it.
std::string typedName(std::string_view input) {
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  std::string name(input.substr(0, input.find('\n')));
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

bool isTemporary(const std::string& name) {
  return name.rfind("WriteEasy.txt.", 0) == 0 && name.size() > 18 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Sets the faults the first bytes choose: two, so that a save and its
// clean-up can both fail. The read-back at the end is no save, and is left
// alone: a step file that can't be read is taken as behind, which 3 says
// with reason.
void chooseFaults(MemoryFileSystem& files, std::string_view bytes) {
  constexpr Call kCalls[] = {Call::kCreate, Call::kWrite,  Call::kSync,
                             Call::kClose,  Call::kRename, Call::kRemove};
  constexpr Failure kFailures[] = {Failure::kOther, Failure::kInterrupted,
                                   Failure::kTryAgain, Failure::kExists};
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  for (std::size_t at = 0; at < 8; at += 4) {
    const std::size_t call = byte(at) % (std::size(kCalls) + 1);
    if (call == std::size(kCalls)) continue;  // no fault
    const int first = 1 + byte(at + 1) % 32;
    const int last = byte(at + 2) == 0xFF ? MemoryFileSystem::kForever
                                          : first + byte(at + 2) % 8;
    files.fail(kCalls[call], first, last,
               kFailures[byte(at + 3) % std::size(kFailures)]);
  }
  files.limitWrites(byte(8) % 64);
}

// After a power cut now, the step file is missing only while no save's
// rename has reached the disk, and is otherwise a board the game showed.
// Only the latest listings can have changed since the last call: the files
// of the earlier ones were synced. A player named as the step file leaves it
// empty before the first board.
void checkCuts(const MemoryFileSystem& files, const std::string& shown,
               bool namedAsTheStepFile,
               std::set<std::string, std::less<>>& boards, std::size_t& seen) {
  for (std::size_t end;
       (end = shown.find(kSeparator, seen)) != std::string::npos;) {
    // A separator that closes a board is followed by the menu or the end.
    seen = end + kSeparator.size();
    if (seen >= kBoardBytes &&
        shown.compare(seen - kBoardBytes, kSeparator.size(), kSeparator) == 0) {
      boards.insert(savedBoard(shown, seen));
    }
  }
  const auto disks = files.disksAfterCut(4);
  bool saved = false;
  for (const auto& disk : disks) {
    const auto stepFile = disk.find("WriteEasy.txt");
    if (stepFile == disk.end()) {
      if (saved) fail("a power cut lost the step file");
      continue;
    }
    saved = true;
    const bool playerFile = namedAsTheStepFile && stepFile->second.empty();
    if (boards.count(stepFile->second) == 0 && !playerFile) {
      fail("a power cut tore the step file");
    }
  }
}

void checkFolder(const MemoryFileSystem& files, std::string_view input,
                 const std::string& shown, const std::string& errors,
                 int status) {
  const auto board = lastBoard(shown);
  const bool holds = !board || files.read("WriteEasy.txt") == *board;
  if (status != (holds ? 0 : 3)) {
    fail("exit status " + std::to_string(status) + " though the step file " +
         (holds ? "holds" : "does not hold") + " the last board shown");
  }
  if (files.openFiles() != 0) fail("a file left open");
  int temporaries = 0;
  for (const std::string& name : files.names()) {
    const bool named = errors.find(name) != std::string::npos;
    // A player may be named like a temporary file; the save then takes
    // another name, and the empty player file is no leftover.
    const bool playerFile = name == typedName(input) && files.read(name) == "";
    if (isTemporary(name) && (named || !playerFile)) {
      ++temporaries;
      if (!named) fail("a temporary file left unnamed: " + name);
      continue;
    }
    if (name == "WriteEasy.txt") continue;
    if (!playerFile) fail("a stray file in the folder: " + name);
  }
  if (temporaries > 1) fail("more than one temporary file left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < kFaultBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view input = bytes.substr(kFaultBytes);
  MemoryFileSystem files;
  chooseFaults(files, bytes);
  std::stringbuf in{std::string(input)};
  Screen screen;
  std::ostream out(&screen);
  std::ostringstream errors;
  const bool namedAsTheStepFile = typedName(input) == "WriteEasy.txt";
  std::set<std::string, std::less<>> boards;
  std::size_t seen = 0;
  const auto cut = [&] {
    checkCuts(files, screen.text(), namedAsTheStepFile, boards, seen);
  };
  // What a cut leaves changes only after a sync or a change of the folder.
  files.beforeEachCall([&](Call call) {
    if (call != Call::kWrite && call != Call::kClose) cut();
  });
  const int status = sudoku::playGame(
      in, out, errors, [] { return std::int64_t{1765000000}; }, files);
  cut();
  checkFolder(files, input, screen.text(), errors.str(), status);
  return 0;
}
