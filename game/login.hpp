#pragma once

#include <string>

#include "game/console.hpp"

namespace sudoku {

// Sign-in: asks for the player's name and creates an empty file of that name
// in the working directory.
void login(Console& console);

// True when `name` can only name a file right in the working directory: not
// empty, no folder separator, no NUL, not "." or "..".
bool isPlainFileName(const std::string& name);

// Creates the empty player file `name` in the working directory. A name that
// is not plain, that anything already stands under (a file, a folder, a link,
// a FIFO), or that the file system refuses creates nothing and touches
// nothing, in silence.
void createPlayerFile(const std::string& name);

}  // namespace sudoku
