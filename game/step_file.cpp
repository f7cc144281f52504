#include "game/step_file.hpp"

namespace sudoku {

StepFile::StepFile(FileSystem& files, std::ostream& errors,
                   const std::filesystem::path& folder)
    : files_(files), errors_(errors), path_(folder / "WriteEasy.txt") {}

bool StepFile::replace(std::string_view text) {
  replaced_ = true;
  lastText_.assign(text);
  if (!leftBehind_.empty()) {
    current_ = false;
    return false;
  }
  Saved saved = replaceFile(files_, path_, text);
  // Told on a change only: a game whose saves all fail says so once, and
  // once more if a save has to leave its temporary file.
  if (!saved.status.ok() && (current_ || !saved.leftBehind.empty())) {
    errors_ << "Tabla nu a putut fi salvata in " << path_.string() << ": "
            << saved.status.reason();
    if (!saved.leftBehind.empty()) {
      leftBehind_ = saved.leftBehind;
      errors_ << "; fisierul temporar " << leftBehind_.string()
              << " a ramas, fiindca nu a putut fi sters: "
              << saved.removal.reason()
              << ". Tabla nu se mai salveaza pana la sfarsitul jocului";
    }
    errors_ << ".\n" << std::flush;
  } else if (saved.status.ok() && !current_) {
    errors_ << "Tabla se salveaza din nou in " << path_.string() << ".\n"
            << std::flush;
  }
  current_ = saved.status.ok();
  return current_;
}

bool StepFile::holdsLastText() {
  return !replaced_ || fileHolds(files_, path_, lastText_);
}

}  // namespace sudoku
