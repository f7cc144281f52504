// Plays the whole game on arbitrary bytes, with a file system in memory made
// anew for every run, so that each run starts from the starting board and an
// empty folder. The first bytes choose two faults (the call that fails, or
// the removals the folder refuses, or another program taking the temporary
// file away before its commit; from which call on and for how many; and how),
// how much a write takes, and whether new files are readable to their owner
// or not, as under a umask that takes the owner's read bit; the rest is the
// player's input. After each run it checks what must hold whatever was typed
// and whatever failed: nothing is left open or owned; the folder holds the
// player file, the step file and at most one temporary file, which standard
// error then names; the exit status is 0 only if the step file holds the last
// board shown, and 3 only if not, with a line on standard error that says
// why, or where new files are unreadable, with the line that says the game
// could not read it; and a power cut at any call leaves the step file
// missing only before the first save, and otherwise a whole board that the
// game showed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/play.hpp"
#include "tests/fault_file_system.hpp"
#include "tests/memory_file_system.hpp"

namespace {

using sudoku::Failure;
using sudoku::FaultFileSystem;
using sudoku::MemoryFileSystem;
using Call = FaultFileSystem::Call;

constexpr std::string_view kSeparator = "+-------+-------+-------+\n";
constexpr std::size_t kBoardLines = 13;
constexpr std::size_t kBoardBytes = kBoardLines * kSeparator.size();
// The bytes that choose the faults: four for each of two, one for the writes
// and the file system's kind.
constexpr std::size_t kFaultBytes = 9;

// Whether new files are unreadable to their owner, as under a umask of
// 0477, by the last fault byte's top two bits: readable only where both are
// clear, as the corpus has it.
bool newFilesUnreadable(unsigned char byte) { return byte / 64 != 0; }

// What the game must say where it can't read its own file by its name.
constexpr std::string_view kUnreadLine =
    "WriteEasy.txt nu a putut fi citit inapoi: Permission denied.\n";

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

// The step file's text of the board that ends at `end` on the screen, in
// `board`, whose room is used again.
void savedBoard(const std::string& shown, std::size_t end, std::string& board) {
  if (end < kBoardBytes) fail("a board cut short");
  const std::size_t start = end - kBoardBytes;
  if (shown.compare(start, kSeparator.size(), kSeparator) != 0) {
    fail("a board cut short");
  }
  board.assign("Pas nou\n\n").append(shown, start, kBoardBytes - 1);
}

// What the step file must hold after `shown` was printed: the last board
// on the screen under its header, or nothing if no board was shown.
std::optional<std::string> lastBoard(const std::string& shown) {
  const std::size_t closing = shown.rfind(kSeparator);
  if (closing == std::string::npos) return std::nullopt;
  std::string board;
  savedBoard(shown, closing + kSeparator.size(), board);
  return board;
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

// What the first bytes choose besides the faults of calls: windows of calls
// of a kind, counted from 1, where the folder refuses removals, or another
// program takes the temporary file away.
struct Window {
  Call call;
  int first = 0;
  int last = -1;
  bool contains(int number) const { return number >= first && number <= last; }
};
struct Events {
  std::vector<Window> refusedRemovals;
  std::vector<Window> takenAway;
};

// Sets the faults the first bytes choose: two, so that a save and its
// clean-up can both fail. The read-back at the end is no save, and is left
// alone: a step file that can't be read is taken as behind, which 3 says
// with reason.
Events chooseFaults(FaultFileSystem& files, std::string_view bytes) {
  constexpr Call kCalls[] = {Call::kCreate, Call::kWrite, Call::kSync,
                             Call::kCommit, Call::kDiscard};
  constexpr Failure kFailures[] = {Failure::kOther,    Failure::kInterrupted,
                                   Failure::kTryAgain, Failure::kExists,
                                   Failure::kNotFound, Failure::kDenied};
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  Events events;
  for (std::size_t at = 0; at < 8; at += 4) {
    // One more choice than calls: no fault; and one for a taking away.
    const std::size_t call = byte(at) % (std::size(kCalls) + 2);
    if (call == std::size(kCalls)) continue;
    const int first = 1 + byte(at + 1) % 32;
    const int last = byte(at + 2) == 0xFF ? FaultFileSystem::kForever
                                          : first + byte(at + 2) % 8;
    if (call == std::size(kCalls) + 1) {
      events.takenAway.push_back({Call::kCommit, first, last});
    } else if (kCalls[call] == Call::kDiscard) {
      events.refusedRemovals.push_back({Call::kDiscard, first, last});
    } else {
      files.fail(kCalls[call], first, last,
                 kFailures[byte(at + 3) % std::size(kFailures)]);
    }
  }
  files.limitWrites(byte(8) % 64);
  return events;
}

// After a power cut now, the step file is missing only while no save's
// rename has reached the disk, and is otherwise a board the game showed.
// Checked as the record grows: each new listing once, and each file that
// was ever the step file in a listing again whenever it is synced, since its
// synced bytes are all that can change in an earlier listing.
class PowerCuts {
 public:
  PowerCuts(FaultFileSystem& files, bool namedAsTheStepFile)
      : files_(files),
        namedAsTheStepFile_(namedAsTheStepFile),
        stepFileName_(files.nameNumber("WriteEasy.txt")) {
    const auto found = files.start().find(stepFileName_);
    if (found != files.start().end()) stepFile_ = found->second;
  }

  void check(const std::string& shown) {
    readBoards(shown);
    const auto& changes = files_.changes();
    for (; changes_ < changes.size(); ++changes_) {
      const FaultFileSystem::Change& change = changes[changes_];
      if (change.from == stepFileName_) stepFile_.reset();
      if (change.to == stepFileName_) stepFile_ = change.file;
      if (!stepFile_) {
        if (saved_) fail("a power cut lost the step file");
        continue;
      }
      saved_ = true;
      if (stepFiles_.insert(*stepFile_).second) checkFile(*stepFile_);
    }
    const auto& syncs = files_.syncs();
    for (; syncs_ < syncs.size(); ++syncs_) {
      if (stepFiles_.count(syncs[syncs_]) != 0) checkFile(syncs[syncs_]);
    }
  }

 private:
  // The boards on the screen since the last look, each as the step file
  // holds it.
  void readBoards(const std::string& shown) {
    for (std::size_t end;
         (end = shown.find(kSeparator, seen_)) != std::string::npos;) {
      // A separator that closes a board is followed by the menu or the end.
      seen_ = end + kSeparator.size();
      if (seen_ >= kBoardBytes &&
          shown.compare(seen_ - kBoardBytes, kSeparator.size(), kSeparator) ==
              0) {
        savedBoard(shown, seen_, board_);
        if (boards_.count(board_) == 0) boards_.insert(board_);
      }
    }
  }

  // A player named as the step file leaves it empty before the first board.
  void checkFile(std::size_t file) {
    const std::string_view bytes = files_.synced(file);
    if (boards_.count(bytes) == 0 && !(namedAsTheStepFile_ && bytes.empty())) {
      fail("a power cut tore the step file");
    }
  }

  const FaultFileSystem& files_;
  bool namedAsTheStepFile_;
  std::size_t stepFileName_;
  std::set<std::string, std::less<>> boards_;
  std::string board_;
  std::size_t seen_ = 0;
  std::size_t changes_ = 0;
  std::size_t syncs_ = 0;
  std::optional<std::size_t> stepFile_;
  std::set<std::size_t> stepFiles_;
  bool saved_ = false;
};

void checkFolder(const MemoryFileSystem& files, const FaultFileSystem& faults,
                 std::string_view input, const std::string& shown,
                 const std::string& errors, int status, bool unreadable) {
  const auto board = lastBoard(shown);
  const bool holds = !board || files.read("WriteEasy.txt") == *board;
  // A file the game may not read vouches for nothing, and the game says so
  // in its last line; the read-back has no faults of its own here.
  const bool unread = unreadable && errors.size() >= kUnreadLine.size() &&
                      errors.compare(errors.size() - kUnreadLine.size(),
                                     kUnreadLine.size(), kUnreadLine) == 0;
  if ((status == 0 && !holds) || (status == 3 && holds && !unread) ||
      (status != 0 && status != 3)) {
    fail("exit status " + std::to_string(status) + " though the step file " +
         (holds ? "holds" : "does not hold") + " the last board shown");
  }
  // Told why: a save failed, or what the game found at the end.
  if (status == 3 &&
      errors.find("Tabla nu a putut fi salvata") == std::string::npos &&
      errors.find("WriteEasy.txt nu ") == std::string::npos) {
    fail("exit status 3 with nothing said why");
  }
  if (files.openFiles() != 0) fail("a file left open");
  if (faults.temporaryFiles() != 0) fail("a temporary file still owned");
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
  // A file told as left is there, unless told as removed at the end: a save
  // that took a gone file for a left one would stop saving for nothing.
  const std::string left = "; fisierul temporar ";
  if (const std::size_t at = errors.find(left); at != std::string::npos) {
    const std::size_t start = at + left.size();
    const std::string name =
        errors.substr(start, errors.find(' ', start) - start);
    const bool removed = errors.find("Fisierul temporar " + name +
                                     " a fost sters") != std::string::npos;
    if (!removed && !files.read(name))
      fail("a temporary file told as left is gone: " + name);
  }
}

}  // namespace

// Allocation stacks five calls deep: enough to name the call that made or
// freed a block, and each allocation costs the fuzzer a third less than at
// the usual thirty. ASAN_OPTIONS overrides it, for a crash to look at closer.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=5";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < kFaultBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view input = bytes.substr(kFaultBytes);
  const bool unreadable =
      newFilesUnreadable(static_cast<unsigned char>(bytes[8]));
  MemoryFileSystem memory;
  if (unreadable) memory.makeNewFilesUnreadable();
  FaultFileSystem files(memory);
  const Events events = chooseFaults(files, bytes);
  std::stringbuf in{std::string(input)};
  Screen screen;
  std::ostream out(&screen);
  std::ostringstream errors;
  PowerCuts cuts(files, typedName(input) == "WriteEasy.txt");
  const auto within = [&files](const std::vector<Window>& windows, Call call) {
    const int number = files.calls(call) + 1;  // the call about to be made
    for (const Window& window : windows) {
      if (window.call == call && window.contains(number)) return true;
    }
    return false;
  };
  files.beforeEachCall([&](Call call) {
    // What a cut leaves changes only after a sync or a change of the
    // folder, which come in calls of these kinds.
    if (call == Call::kCreate || call == Call::kSync || call == Call::kCommit ||
        call == Call::kDiscard) {
      cuts.check(screen.text());
    }
    if (call == Call::kDiscard) {
      memory.refuseRemovals(within(events.refusedRemovals, call)
                                ? "Operation not permitted"
                                : "");
    }
    if (call == Call::kCommit && within(events.takenAway, call)) {
      memory.takeAway(files.created().back());
    }
  });
  const int status = sudoku::playGame(
      in, out, errors, [] { return std::int64_t{1765000000}; }, files);
  cuts.check(screen.text());
  checkFolder(memory, files, input, screen.text(), errors.str(), status,
              unreadable);
  return 0;
}
