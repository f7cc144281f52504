#include "board/step_file.hpp"

#include <fstream>
#include <system_error>

namespace sudoku {

StepFile::StepFile(const std::filesystem::path& folder)
    : path_(folder / "WriteEasy.txt"),
      temporary_(folder / "WriteEasy.txt.tmp") {}

bool StepFile::replace(std::string_view text) const {
  // Written beside the file and renamed over it, so that a reader never sees
  // half a board and a failed write never costs the last one.
  std::ofstream out(temporary_, std::ios::out | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  std::error_code error;
  if (out) std::filesystem::rename(temporary_, path_, error);
  if (!out || error) {
    std::filesystem::remove(temporary_, error);
    return false;
  }
  return true;
}

}  // namespace sudoku
