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
  // Only a file its owner can't read by its name is kept: at the end the
  // name is read as any reader reads it. Asked once a game.
  if (!keep_) keep_ = !files_.newFilesReadable();
  SaveResult saved =
      replaceFile(files_, path_, text, *keep_, std::move(savedFile_));
  savedFile_ = std::move(saved.saved);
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
  bool holds = false;
  const Status read = readBack(files_, path_, lastText_, holds);
  if (holds) return true;
  // When it was not, its save failed, and said so then: a false is not told
  // again.
  if (!saved_ || savedText_ != lastText_) return false;
  // The kept file vouches only where its name refuses the read, or can't be
  // opened for want of the descriptor that the kept file holds.
  const bool refused = read.failure() == Failure::kDenied ||
                       read.failure() == Failure::kNoDescriptors;
  if (refused && savedFile_) {
    bool same = false;
    const Status looked = savedFile_->standsUnder(same);
    if (!looked.ok()) return tellUnread(looked);
    if (same) {
      const Status through = readBack(files_, *savedFile_, lastText_, holds);
      if (holds) return true;
      return through.ok() ? tellNotHeld("schimbat") : tellUnread(through);
    }
  }
  switch (read.failure()) {
    case Failure::kNone:
      return tellNotHeld(ownFileOrAnother());
    case Failure::kNotFound:
      return tellNotHeld("sters");
    case Failure::kNotAFile:
      return tellNotHeld("inlocuit");
    default:
      return tellUnread(read);
  }
}

const char* StepFile::ownFileOrAnother() {
  bool same = false;
  if (!savedFile_ || !savedFile_->standsUnder(same).ok()) {
    return "schimbat sau inlocuit";
  }
  return same ? "schimbat" : "inlocuit";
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
