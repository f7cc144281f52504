#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "board/printout.hpp"
#include "platform/file_system.hpp"

namespace sudoku {

// The step file, "WriteEasy.txt" in the working directory, which holds the
// board as last shown, and tells when it can't.
class StepFile : public BoardCopy {
 public:
  // `folder` is where the file lives; empty means the working directory.
  // What goes wrong is told on `errors`.
  StepFile(FileSystem& files, std::ostream& errors,
           const std::filesystem::path& folder = {});

  // Replaces the file whole with `text` (see replaceFile): a reader sees the
  // old text or the new one, never a part, and so does the disk after a power
  // cut; no other file in the folder is opened or changed. On failure the old
  // file stays and false is returned. The first failed save tells `errors` in
  // one line why, and the first save that works after failures says so in
  // one line. A save whose temporary file can't be removed names that file
  // there, and no save is tried after it, so that at most one is ever left.
  bool replace(std::string_view text) override;

  // At the end of the game: removes a temporary file a save had to leave, if
  // the folder allows it by now, and says so.
  void finish();

  // Whether the file holds the text of the last replace, looked at now (true
  // before any): only bytes read now vouch for it, read by its name as any
  // reader reads it. Where the name refuses the read and the last save kept
  // its file, the file vouches if the name still leads to it. False is told
  // on `errors` in one line, in the words of what was seen (nothing under
  // the name; something that is not a file there; other bytes, in the game's
  // own file, in another, or in one it can't tell; or a read that failed,
  // with the system's reason), unless a failed save since the last that
  // worked told it.
  bool holdsLastText();

  const std::filesystem::path& path() const { return path_; }

 private:
  // Tells why the file does not hold the last text; returns false.
  bool tellNotHeld(const char* what);
  bool tellUnread(const Status& read);
  // Whose file holds other bytes, in the words of tellNotHeld: the game's,
  // another, or, with no file kept to tell, either.
  const char* ownFileOrAnother();

  FileSystem& files_;
  std::ostream& errors_;
  std::filesystem::path path_;
  // Whether the last save worked (true before any): a change is told.
  bool current_ = true;
  // The text of the last replace, if there was one. Assigned, not made
  // anew, so that a save costs no allocation for it.
  std::string lastText_;
  bool shown_ = false;
  // The text of the last save that worked, and its file where it is kept
  // (see replaceFile).
  std::string savedText_;
  bool saved_ = false;
  std::unique_ptr<SavedFile> savedFile_;
  // Whether a save keeps its file, where its owner may not read it; asked
  // at the first save.
  std::optional<bool> keep_;
  // The temporary file a save had to leave; while it is here, nothing is
  // saved.
  std::unique_ptr<TemporaryFile> leftBehind_;
};

}  // namespace sudoku
