#include "board/step_file.hpp"

#include "board/file_system.hpp"

namespace sudoku {

StepFile::StepFile(const std::filesystem::path& folder)
    : path_(folder / "WriteEasy.txt") {}

bool StepFile::replace(std::string_view text) const {
  return replaceFile(path_, text);
}

}  // namespace sudoku
