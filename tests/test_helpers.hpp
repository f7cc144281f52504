#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/blanking.hpp"
#include "board/grid.hpp"
#include "game/reader.hpp"
#include "game/session.hpp"
#include "game/step_file.hpp"
#include "tests/fault_file_system.hpp"
#include "tests/memory_file_system.hpp"

namespace sudoku {
// A failure's name, for the tests' messages.
std::ostream& operator<<(std::ostream& out, Failure failure);
}  // namespace sudoku

namespace sudoku::testing {

// A grid written as nine rows of nine digits, '0' for an empty cell.
Grid gridFromRows(const std::array<std::string_view, kGridSize>& rows);

// The cells of `matrix` that are 0, as (row, column) pairs 0-based.
std::vector<std::pair<int, int>> emptyCells(const Grid& matrix);

// A fresh temporary folder, removed with everything in it at the end of the
// test.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole contents of a file, or "<missing>" when it can't be read.
std::string readFile(const std::filesystem::path& path);

// The names in `folder`, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);
// Each name in `folder` and its file's contents, as "name=contents;".
std::string folderContents(const std::filesystem::path& folder);

// What a line break without its CR reads as where CR LF is expected, so that
// no comparison with the game's texts can pass.
inline constexpr char kBareLineBreak = '\x7f';
// `bytes` with each CR LF read as one line break, when `crlf`.
std::string fromText(std::string_view bytes, bool crlf);

// The clock every in-process test uses, so blanking draws the same cells.
inline constexpr std::int64_t kFixedSeconds = 1765000000;
inline const Clock kFixedClock = [] { return kFixedSeconds; };

// The starting board blanked as the game blanks it with kFixedClock.
Board blankedBoard(int count, const Board& from = startingBoard());

// A session with scripted replies, the screen captured, and its files in
// memory.
class ScriptedSession {
 public:
  // Its files follow Windows' rules with `windowsNames`.
  explicit ScriptedSession(const std::string& replies,
                           bool windowsNames = false);

  Session& session() { return session_; }
  MemoryFileSystem& files() { return files_; }
  std::string output() const { return out_.str(); }
  // What was told on standard error.
  std::string errors() const { return errors_.str(); }
  // The step file's text, or "<missing>", once a board shown last is saved,
  // as the game saves it before it reads the next reply.
  std::string stepFileText();

 private:
  MemoryFileSystem files_;
  std::ostringstream errors_;
  StepFile stepFile_;
  std::stringbuf in_;
  std::ostringstream out_;
  Reader reader_;
  Session session_;
};

// A name typed at sign-in, and whether it makes the player file where names
// follow POSIX's rules alone and where they follow Windows' too: one table
// for the sign-in of the game in memory and of the built game. The folder
// the game plays in holds a folder "a" and a file "existent" before it.
struct PlayerName {
  std::string typed;
  bool posix;
  bool windows;
  // The file's name when made: the name typed, without a byte-order mark
  // before it, which a Windows editor may save at the start of a script.
  std::string made = typed;
};
// Every row, with `outside` a folder beside the game's that an absolute name
// would reach.
std::vector<PlayerName> playerNames(const std::string& outside);
// What stands in the game's folder before the sign-in of a row.
inline const std::vector<std::string> kBeforeSignIn = {"a", "existent"};

// The printout of `matrix` on the screen, and its length.
std::string shown(const Grid& matrix);
inline constexpr std::size_t kBoardBytes = 13 * 26;

// The step file's text after `matrix` was printed.
std::string saved(const Grid& matrix);

// Every whole board on `screen`, in order, as the step file holds it.
std::vector<std::string> boardsShown(std::string_view screen);

// Replies that fill every empty cell of `board` with its solution through the
// add dialogue, without checks.
std::string fillReplies(const Board& board);
// The same for the first `count` empty cells of `matrix` only, with the
// solution of the starting board.
std::string fillReplies(const Grid& matrix, std::size_t count);

// The line a game tells on standard error when the step file can't be saved,
// with the system's `reason`, and the one when saving works again.
inline std::string saveFailedLine(const std::string& reason) {
  return "Tabla nu a putut fi salvata in WriteEasy.txt: " + reason + ".\n";
}
inline const std::string kSavingAgainLine =
    "Tabla se salveaza din nou in WriteEasy.txt.\n";

}  // namespace sudoku::testing

// The game's fixed texts, written out here on their own so that a changed
// byte in the game shows.
namespace sudoku::testing::texts {
inline constexpr std::string_view kSignIn =
    "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!";
inline constexpr std::string_view kTitle =
    "            SUDOKU\nApasa < 1 > pentru a incepe\n"
    "< 2 > pentru mai multe informatii...\n";
inline constexpr std::string_view kHelp =
    "In acest joc veti alege patratelul unde puneti valorile mentionand "
    "numarul liniei si cel al coloanei. Apoi veti adauga numarul de la 1 la 9 "
    "\n";
inline constexpr std::string_view kMainWrong =
    "Numar gresit, incearca din nou...\n";
inline constexpr std::string_view kLevels =
    "Apasa < 1 > pentru USOR\n< 2 > pentru MEDIU \n< 3 > pentru GREU\n"
    "< 4 > inapoi la mediu\n";
inline constexpr std::string_view kLevelWrong =
    "Numar gresit , incearca din nou...\n";
inline constexpr std::string_view kActions =
    "Apasa < 1 > pentru a ADAUGA o valoare< 2 > ELIMINA o valoare< 3 > Replay "
    "< 4 > AJUTOR \n";
inline constexpr std::string_view kActionHelp =
    "Trebuie sa alegi numarul care nu exista pe aceeasi coloana, linie sau "
    "patrat! \n";
inline constexpr std::string_view kActionWrong =
    "Numar gresit, incercati din nou...\n";
inline constexpr std::string_view kCongratulations = "Felicitari!\n";
inline constexpr std::string_view kPlayAgain =
    "Daca mai vrei sa joci, apasa < 1 >";
inline constexpr std::string_view kAddPrompt =
    "Introdu valorile in urmatoarea ordine : linie , coloana si valoare \n";
inline constexpr std::string_view kErasePrompt =
    "Introdu valorile in urmatoarea ordine : linie and coloana  ";
inline constexpr std::string_view kRange = "Introdu numere de la 1 la 9";
inline constexpr std::string_view kBravo = "BRAVO!\n";
inline constexpr std::string_view kClash =
    "NU, numarul nu e corect. Trebuie sa elimini numarul pus in sudoku:D\n";
inline constexpr std::string_view kNoChecks =
    "Scuze, nu mai ai verificari disponibile, le-ai folosit pe toate.\n";
inline constexpr std::string_view kRefusedErase = "Ai ales gresit!\n";

// "Mai ai N spatii libere" and the check offer with C checks left.
std::string freeAndOffer(int spaceFree, int verif);
// "Ai N puncte:)".
std::string scoreLine(int scor);
}  // namespace sudoku::testing::texts
