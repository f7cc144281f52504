#pragma once

#include <filesystem>
#include <string_view>

namespace sudoku {

// The step file, "WriteEasy.txt" in the working directory, which always holds
// the board as last shown.
class StepFile {
 public:
  // `folder` is where the file lives; empty means the working directory.
  explicit StepFile(const std::filesystem::path& folder = {});

  // Replaces the file's contents whole with `text`. A reader of the file sees
  // the old text or the new one, never a part. On failure the old file stays,
  // no temporary file is left, and false is returned.
  bool replace(std::string_view text) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
};

}  // namespace sudoku
