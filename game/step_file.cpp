#include "game/step_file.hpp"

#include <utility>

namespace sudoku {

StepFile::StepFile(FileSystem& files, std::ostream& errors,
                   const std::filesystem::path& folder)
    : files_(files), errors_(errors), path_(folder / "WriteEasy.txt") {}

void StepFile::take(std::string_view text) {
  lastText_.assign(text);
  shown_ = true;
  unsaved_ = true;
}

void StepFile::screenShown() {
  if (unsaved_) (void)save();
}

bool StepFile::replace(std::string_view text) {
  take(text);
  return save();
}

bool StepFile::save() {
  unsaved_ = false;
  if (leftBehind_) {
    current_ = false;
    return false;
  }
  SaveResult saved = replaceFile(files_, path_, lastText_);
  // Told on a change only: a game whose saves all fail says so once, and
  // once more if a save has to leave its temporary file.
  if (!saved.status.ok() && (current_ || saved.leftBehind)) {
    errors_ << "Tabla nu a putut fi salvata in " << path_.string() << ": "
            << saved.status.reason();
    if (saved.leftBehind) {
      leftBehind_ = std::move(saved.leftBehind->file);
      errors_ << "; fisierul temporar " << leftBehind_->path().string()
              << " a ramas, fiindca nu a putut fi sters: "
              << saved.leftBehind->removal.reason()
              << ". Tabla nu se mai salveaza pana la sfarsitul jocului";
    }
    errors_ << ".\n" << std::flush;
  } else if (saved.status.ok() && !current_) {
    errors_ << "Tabla se salveaza din nou in " << path_.string() << ".\n"
            << std::flush;
  }
  current_ = saved.status.ok();
  if (current_) {
    savedText_.assign(lastText_);
    saved_ = true;
  }
  return current_;
}

void StepFile::finish() {
  screenShown();
  if (!leftBehind_) return;
  if (leftBehind_->discard().ok()) {
    errors_ << "Fisierul temporar " << leftBehind_->path().string()
            << " a fost sters la sfarsitul jocului.\n"
            << std::flush;
  }
  leftBehind_.reset();
}

bool StepFile::holdsLastText() {
  if (!shown_) return true;
  bool holds = false;
  const Status read = readBack(files_, path_, lastText_, holds);
  if (holds) return true;
  // When it was not, its save failed, and said so then: a false is not told
  // again.
  if (!saved_ || savedText_ != lastText_) return false;
  switch (read.failure()) {
    case Failure::kNone:
      // Which it was, no read by name can tell.
      return tellNotHeld("schimbat sau inlocuit");
    case Failure::kNotFound:
      return tellNotHeld("sters");
    case Failure::kNotAFile:
      return tellNotHeld("inlocuit");
    default:
      return tellUnread(read);
  }
}

bool StepFile::tellNotHeld(const char* what) {
  errors_ << path_.string() << " nu mai contine ultima tabla aratata: a fost "
          << what << " de altcineva.\n"
          << std::flush;
  return false;
}

bool StepFile::tellUnread(const Status& read) {
  errors_ << path_.string() << " nu a putut fi citit inapoi: " << read.reason()
          << ".\n"
          << std::flush;
  return false;
}

}  // namespace sudoku
