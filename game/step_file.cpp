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
    savedIdentity_ = saved.identity;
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
  // The save of the last text failed, and said so when it did.
  if (!saved_ || savedText_ != lastText_) return false;
  FileIdentity now;
  const Status looked = files_.identify(path_, now);
  // Denied a read, the game trusts the file its last save made, still
  // unchanged under the name.
  if (read.failure() == Failure::kDenied && looked.ok() &&
      now == savedIdentity_) {
    return true;
  }
  // Told in the words of what the game saw under the name.
  const char* what = nullptr;
  if (looked.failure() == Failure::kNotFound) {
    what = "sters";
  } else if (looked.ok() && (!now.regular || (savedIdentity_.regular &&
                                              !now.sameFile(savedIdentity_)))) {
    what = "inlocuit";
  } else if (looked.ok() &&
             (read.ok() || (savedIdentity_.regular && now != savedIdentity_))) {
    what = "schimbat";
  }
  if (what != nullptr) {
    errors_ << path_.string() << " nu mai contine ultima tabla aratata: a fost "
            << what << " de altcineva.\n";
  } else {
    errors_ << path_.string() << " nu a putut fi citit inapoi: "
            << (read.ok() ? looked : read).reason() << ".\n";
  }
  errors_ << std::flush;
  return false;
}

}  // namespace sudoku
