/*
 * Supplies what the tests share: grids and boards, temporary folders, a scripted game session, and
 * the texts and replies a game is checked against. Boards are blanked with a fixed clock, so the
 * same cells are empty on each run. A scripted session joins the game's own parts to memory:
 * replies go in as a string, the screen and the errors are captured, and the step file lands in a
 * MemoryFileSystem. Printed boards can be cut back out of the captured screen and compared with
 * what the step file holds.
 */
#include "tests/test_helpers.hpp"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <system_error>
#include <utility>

#include "board/printout.hpp"

namespace sudoku {

std::ostream& operator<<(std::ostream& out, Failure failure) {
  // Indexed by the enumerator's value, so the names must keep the order of Failure, and a value
  // added there needs its name here.
  constexpr const char* kNames[] = {"kNone",   "kExists",      "kNotFound",
                                    "kDenied", "kInterrupted", "kTryAgain",
                                    "kOther"};
  return out << kNames[static_cast<int>(failure)];
}

}  // namespace sudoku

namespace sudoku::testing {

Grid gridFromRows(const std::array<std::string_view, kGridSize>& rows) {
  Grid grid{};
  for (int i = 0; i < kGridSize; ++i) {
    // Turns a digit into its value, '7' into 7. Each row must have at least kGridSize characters;
    // this isn't checked.
    for (int j = 0; j < kGridSize; ++j) grid[i][j] = rows[i][j] - '0';
  }
  return grid;
}

std::vector<std::pair<int, int>> emptyCells(const Grid& matrix) {
  std::vector<std::pair<int, int>> cells;
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      if (matrix[i][j] == 0) cells.emplace_back(i, j);
    }
  }
  return cells;
}

ScopedTempDir::ScopedTempDir() {
  static std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false if the name is taken, and another number is drawn; other
  // failures throw and end the loop.
  do {
    path_ = base / ("sudoku-test-" + std::to_string(entropy()));
  } while (!std::filesystem::create_directory(path_));
}

ScopedTempDir::~ScopedTempDir() {
  // With an error code remove_all doesn't throw, which a destructor must not do; what can't be
  // removed is left behind.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> listFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives names in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string folderContents(const std::filesystem::path& folder) {
  std::string seen;
  for (const auto& name : listFolder(folder)) {
    seen += name + "=" + readFile(folder / name) + ";";
  }
  return seen;
}

std::string fromText(std::string_view bytes, bool crlf) {
  if (!crlf) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Drops a CR only before an LF; a lone CR stays and will show in a comparison. With `crlf`,
    // "a\r\nb\nc" becomes "a\nb", then kBareLineBreak, then "c".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;
    }
    const bool bare = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
    text += bare ? kBareLineBreak : bytes[i];
  }
  return text;
}

Board blankedBoard(int count, const Board& from) {
  Board board = from;
  random(board, count, kFixedClock);
  return board;
}

// Members are built in the order the class declares them, which must keep files_ and errors_
// before stepFile_, and the streams and stepFile_ before reader_.
ScriptedSession::ScriptedSession(const std::string& replies, bool windowsNames)
    : files_(windowsNames ? "\r\n" : "\n", windowsNames),
      stepFile_(files_, errors_),
      in_(replies),
      reader_(in_, out_, &stepFile_),
      session_{reader_, out_, stepFile_, files_, kFixedClock} {}

std::string ScriptedSession::stepFileText() {
  // Comes before the read, so that the board shown last is in the file by then.
  stepFile_.screenShown();
  return files_.read(stepFile_.path()).value_or("<missing>");
}

std::vector<PlayerName> playerNames(const std::string& outside) {
  // The UTF-8 form of the byte-order mark.
  const std::string mark = "\xEF\xBB\xBF";
  // Each row gives the name typed, then whether it makes a file under POSIX rules and under
  // Windows' rules; only the last row sets `made` apart from `typed`. The name with a NUL is given
  // its length, 3, as the literal alone would end at the NUL. "existent" fails because the folder
  // already holds it.
  return {
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"a/b", false, false},
      {"x/", false, false},
      {"../escaped", false, false},
      {outside + "/absolute", false, false},
      {std::string("a\0b", 3), false, false},
      {std::string(4000, 'n'), false, false},
      {"existent", false, false},
      // Windows takes these as a folder, a drive, a stream or a device, or
      // drops their last dot or space.
      {"a\\b", true, false},
      {"...", true, false},
      {"C:x", true, false},
      {"x:flux", true, false},
      {"CON", true, false},
      {"com1.txt", true, false},
      {"Lpt9", true, false},
      {"Ion.", true, false},
      {"Ion ", true, false},
      {"Ana Maria Popescu", true, true},
      {"\xc8\x98tefan \xc4\x82\xc3\xae\xc3\xa2\xc8\x9b", true, true},
      {mark + "Ioana", true, true, "Ioana"},
  };
}

std::string shown(const Grid& matrix) {
  // The text is copied into a string while the temporary BoardText still lives.
  return std::string(BoardText(matrix).screen());
}

std::string saved(const Grid& matrix) {
  return std::string(BoardText(matrix).stepFile());
}

std::vector<std::string> boardsShown(std::string_view screen) {
  constexpr std::string_view kSeparator = "+-------+-------+-------+\n";
  std::vector<std::string> boards;
  std::size_t start = 0;
  // A board is 13 lines of 26 bytes, 338 in all, and starts with a separator. Stepping over the
  // whole board keeps its inner separators from being taken for new starts, and a board cut off at
  // the end of the screen is left out.
  while ((start = screen.find(kSeparator, start)) != std::string_view::npos &&
         start + kBoardBytes <= screen.size()) {
    // The step file's heading goes in front, and the board's last line break is left off.
    boards.push_back("Pas nou\n\n" +
                     std::string(screen.substr(start, kBoardBytes - 1)));
    start += kBoardBytes;
  }
  return boards;
}

namespace {

std::string fillReplies(const Grid& matrix, const Grid& correct,
                        std::size_t count) {
  std::string replies;
  for (const auto& [line, column] : emptyCells(matrix)) {
    // Tested before it is lowered, so a count of 0 gives no replies and a count of 2 gives two.
    if (count-- == 0) break;
    // One line answers the whole dialogue: 1 to add, the line and column counted from 1, the
    // value, then 2 to go on without a check. A 7 missing at (0, 4) gives "1 1 5 7 2".
    replies += "1 " + std::to_string(line + 1) + " " +
               std::to_string(column + 1) + " " +
               std::to_string(correct[line][column]) + " 2\n";
  }
  return replies;
}

}  // namespace

std::string fillReplies(const Board& board) {
  // The count is the number of cells in a grid, so it never cuts the replies short.
  return fillReplies(board.matrix, board.correct, kGridSize * kGridSize);
}

std::string fillReplies(const Grid& matrix, std::size_t count) {
  // Fits only a grid blanked from the starting board; another board's solution would differ.
  return fillReplies(matrix, startingGrid(), count);
}

}  // namespace sudoku::testing

namespace sudoku::testing::texts {

// The space before the first line break is part of the text expected.
std::string freeAndOffer(int spaceFree, int verif) {
  return "Mai ai " + std::to_string(spaceFree) +
         " spatii libere \nDaca vrei sa verifici, apasa< 1 > , Mai ai " +
         std::to_string(verif) +
         " verificari disponibile! esau apasa < 2 > pentru a continua.\n";
}

std::string scoreLine(int scor) {
  return "Ai " + std::to_string(scor) + " puncte:)\n";
}

}  // namespace sudoku::testing::texts
