/*
 * Fixes the step file's path at construction and hands each save to replaceFile.
 */
#include "board/step_file.hpp"

namespace sudoku {

StepFile::StepFile(FileSystem& files, const std::filesystem::path& folder)
    : files_(files), path_(folder / "WriteEasy.txt") {}

Status StepFile::replace(std::string_view text) const {
  return replaceFile(files_, path_, text);
}

}  // namespace sudoku
