#pragma once

#include <ostream>

#include "board/blanking.hpp"
#include "board/grid.hpp"
#include "board/printout.hpp"
#include "game/reader.hpp"
#include "game/rules.hpp"
#include "game/step_file.hpp"
#include "platform/file_system.hpp"

namespace sudoku {

// One player's session, what the dialogues talk through: the player's
// replies, the screen, the step file that follows every board shown, the
// file system the player file is made in, and the clock that seeds blanking.
struct Session {
  Reader& reader;
  std::ostream& screen;
  StepFile& stepFile;
  FileSystem& files;
  const Clock& clock;

  // Shows the play grid on the screen and hands it to the step file, which
  // saves it once the screen is out. A step file that can't be written tells
  // it on standard error; the game plays on.
  void show(const Grid& matrix) const { write(matrix, screen, stepFile); }
};

}  // namespace sudoku
