#include "game/step_file.hpp"

#include <utility>

namespace sudoku {

StepFile::StepFile(FileSystem& files, std::ostream& errors,
                   const std::filesystem::path& folder)
    : files_(files), errors_(errors), path_(folder / "WriteEasy.txt") {}

bool StepFile::replace(std::string_view text) {
  lastText_.assign(text);
  shown_ = true;
  if (leftBehind_) {
    current_ = false;
    return false;
  }
  SaveResult saved = replaceFile(files_, path_, text);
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
    savedText_.assign(text);
    saved_ = true;
    // The previous file is let go only now that this one has replaced it.
    savedFile_ = std::move(saved.saved);
  }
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
  if (!shown_) return true;
  // When it was not, its save failed, and said so then: a false is not told
  // again.
  const bool lastSaved = saved_ && savedText_ == lastText_;
  bool holds = false;
  if (lastSaved && savedFile_) {
    bool same = false;
    const Status looked = savedFile_->standsUnder(same);
    if (looked.failure() == Failure::kNotFound) return tellGone("sters");
    if (!looked.ok()) return tellUnread(looked);
    if (same) {
      const Status read = readBack(files_, *savedFile_, lastText_, holds);
      if (holds) return true;
      return read.ok() ? tellGone("schimbat") : tellUnread(read);
    }
    // Another file stands there: a plain copy of the board will do.
    (void)readBack(files_, path_, lastText_, holds);
    return holds || tellGone("inlocuit");
  }
  const Status read = readBack(files_, path_, lastText_, holds);
  if (holds || !lastSaved) return holds;
  // Without its own file held, the game can't tell whose file it read.
  switch (read.failure()) {
    case Failure::kNone:
      return tellGone("schimbat sau inlocuit");
    case Failure::kNotFound:
      return tellGone("sters");
    case Failure::kNotAFile:
      return tellGone("inlocuit");
    default:
      return tellUnread(read);
  }
}

bool StepFile::tellGone(const char* what) {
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
