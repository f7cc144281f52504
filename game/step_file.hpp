#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "board/printout.hpp"
#include "game/reader.hpp"
#include "platform/file_system.hpp"

namespace sudoku {

// The step file, "WriteEasy.txt" in the working directory, which holds the
// board as last shown, and tells when it can't. A board is saved once the
// screen shows it, before the next reply is read: the player never waits
// for the disk.
class StepFile : public BoardCopy, public AfterScreen {
 public:
  // `folder` is where the file lives; empty means the working directory.
  // What goes wrong is told on `errors`.
  StepFile(FileSystem& files, std::ostream& errors,
           const std::filesystem::path& folder = {});

  // Takes `text` as the board last shown, to be saved by screenShown().
  void take(std::string_view text) override;

  // Saves the text last taken, unless it is saved already (see replace).
  void screenShown() override;

  // Takes `text` and saves it now. The file is replaced whole (see
  // replaceFile): a reader sees the old text or the new one, never a part,
  // and so does the disk after a power cut; no other file in the folder is
  // opened or changed. On failure the old file stays and false is returned.
  // The first failed save tells `errors` in one line why, and the first save
  // that works after failures says so in one line. A save whose temporary
  // file can't be removed names that file there, and no save is tried after
  // it, so that at most one is ever left.
  bool replace(std::string_view text);

  // At the end of the game: saves a text taken and not saved yet, then
  // removes a temporary file a save had to leave, if the folder allows it by
  // now, and says so.
  void finish();

  // Whether the file, read by its name now as any reader reads it, holds the
  // text last taken (true before any). A false is told in one line saying
  // what was seen, unless a failed save since the last that worked told it.
  bool holdsLastText();

  const std::filesystem::path& path() const { return path_; }

 private:
  bool save();
  // Tells why the file does not hold the last text; returns false.
  bool tellNotHeld(const char* what);
  bool tellUnread(const Status& read);

  FileSystem& files_;
  std::ostream& errors_;
  std::filesystem::path path_;
  // Whether the last save worked (true before any): a change is told.
  bool current_ = true;
  // The text last taken, if there was one. Assigned, not made anew, so that
  // a save costs no allocation for it.
  std::string lastText_;
  bool shown_ = false;
  // Whether lastText_ waits for its save.
  bool unsaved_ = false;
  // The text of the last save that worked.
  std::string savedText_;
  bool saved_ = false;
  // The temporary file a save had to leave; while it is here, nothing is
  // saved.
  std::unique_ptr<TemporaryFile> leftBehind_;
};

}  // namespace sudoku
