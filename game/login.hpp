#pragma once

#include <string>

#include "game/session.hpp"
#include "platform/file_system.hpp"

namespace sudoku {

// Sign-in: asks for the player's name and creates an empty file of that name
// in the working directory.
void login(Session& session);

// True when `name` can only name a file right in the working directory: not
// empty, no folder separator, no NUL, not "." or ".."; and, with
// `windowsNames`, also isWindowsFileName.
bool isPlainFileName(const std::string& name, bool windowsNames);

// Windows' own rules for the name of a file in the folder, given in UTF-8:
// not empty, no "\", "/" or ":" (folders, drives, alternate data streams),
// no device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9
// and COM or LPT with a superscript 1, 2 or 3; whatever the letters' case,
// with or without an extension, with spaces before it), no dot or space at
// the end.
bool isWindowsFileName(const std::string& name);

// Creates the empty player file `name` in the working directory of `files`.
// A name that is not plain there, that anything already stands under (a
// file, a folder, a link, a FIFO), or that the file system refuses creates
// nothing and touches nothing, in silence.
void createPlayerFile(FileSystem& files, const std::string& name);

}  // namespace sudoku
