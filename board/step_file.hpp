#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_system.hpp"

namespace sudoku {

// The step file, "WriteEasy.txt" in the working directory, which always holds
// the board as last shown.
class StepFile {
 public:
  // `folder` is where the file lives; empty means the working directory.
  explicit StepFile(FileSystem& files,
                    const std::filesystem::path& folder = {});

  // Replaces the file whole with `text` (see replaceFile): a reader sees the
  // old text or the new one, never a part, and no other file in the folder is
  // opened or changed. On failure the old file stays, the temporary file is
  // removed, and the failure is returned.
  Status replace(std::string_view text) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  FileSystem& files_;
  std::filesystem::path path_;
};

}  // namespace sudoku
