#include "game/step_file.hpp"

namespace sudoku {

StepFile::StepFile(FileSystem& files, std::ostream& errors,
                   const std::filesystem::path& folder)
    : files_(files), errors_(errors), path_(folder / "WriteEasy.txt") {}

bool StepFile::replace(std::string_view text) {
  lastText_.emplace(text);
  if (leftBehind_) {
    current_ = false;
    return false;
  }
  Saved saved = replaceFile(files_, path_, text);
  // Told on a change only: a game whose saves all fail says so once, and
  // once more if a save has to leave its temporary file.
  if (!saved.status.ok() && (current_ || saved.leftBehind)) {
    errors_ << "Tabla nu a putut fi salvata in " << path_.string() << ": "
            << saved.status.reason();
    if (saved.leftBehind) {
      leftBehind_ = std::move(saved.leftBehind);
      errors_ << "; fisierul temporar " << leftBehind_->path().string()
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

void StepFile::finish() {
  if (!leftBehind_) return;
  if (leftBehind_->discard().ok()) {
    errors_ << "Fisierul temporar " << leftBehind_->path().string()
            << " a fost sters la sfarsitul jocului.\n"
            << std::flush;
  }
  leftBehind_.reset();
}

bool StepFile::holdsLastText() {
  return !lastText_ || fileHolds(files_, path_, *lastText_);
}

}  // namespace sudoku
