#include "tests/test_helpers.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "board/printout.hpp"

namespace sudoku::testing {

Grid gridFromRows(const std::array<std::string_view, kGridSize>& rows) {
  Grid grid{};
  for (int i = 0; i < kGridSize; ++i) {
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

ScopedTempDir::ScopedTempDir(bool enter) {
  static std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  do {
    path_ = base / ("sudoku-test-" + std::to_string(entropy()));
  } while (!std::filesystem::create_directory(path_));
  if (enter) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code error;
  if (!previous_.empty()) std::filesystem::current_path(previous_, error);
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
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<Planted> kPlanted = {
    {"a file",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       std::ofstream(name) << "continut vechi";
     }},
    {"a hard link",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       std::filesystem::create_hard_link(outside, name);
     }},
    {"a link to a file outside",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       std::filesystem::create_symlink(outside, name);
     }},
    {"a dangling link",
     [](const std::filesystem::path& name,
        const std::filesystem::path& outside) {
       std::filesystem::create_symlink(outside.parent_path() / "absent", name);
     }},
    {"a FIFO",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       if (mkfifo(name.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
     }},
    {"a folder",
     [](const std::filesystem::path& name, const std::filesystem::path&) {
       std::filesystem::create_directory(name);
     }},
};

std::string describe(const std::filesystem::path& path) {
  const auto status = std::filesystem::symlink_status(path);
  std::string text = std::to_string(static_cast<int>(status.type()));
  if (std::filesystem::is_symlink(status)) {
    text += " -> " + std::filesystem::read_symlink(path).string();
  }
  if (std::filesystem::is_regular_file(status)) text += " " + readFile(path);
  return text;
}

unsigned newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

unsigned permissions(const std::filesystem::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

Board blankedBoard(int count, const Board& from) {
  Board board = from;
  random(board, count, kFixedClock);
  return board;
}

ScriptedConsole::ScriptedConsole(const std::string& replies)
    : stepFile_(folder_.path()),
      in_(replies),
      reader_(in_, out_),
      console_{reader_, out_, stepFile_, kFixedClock} {}

std::string shown(const Grid& matrix) {
  return std::string(BoardText(matrix).console());
}

std::string saved(const Grid& matrix) {
  return std::string(BoardText(matrix).stepFile());
}

std::string fillReplies(const Board& board) {
  std::string replies;
  for (const auto& [line, column] : emptyCells(board.matrix)) {
    replies += "1 " + std::to_string(line + 1) + " " +
               std::to_string(column + 1) + " " +
               std::to_string(board.correct[line][column]) + " 2\n";
  }
  return replies;
}

}  // namespace sudoku::testing

namespace sudoku::testing::texts {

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
