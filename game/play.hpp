#pragma once

#include <ostream>
#include <streambuf>

#include "board/blanking.hpp"
#include "platform/file_system.hpp"

namespace sudoku {

// The game's exit statuses.
inline constexpr int kExitPlayed = 0;        // played out, or input ended
inline constexpr int kExitInputFailed = 1;   // standard input can't be read
inline constexpr int kExitOutputFailed = 2;  // the screen can't be written

// Runs the game from sign-in to its end, reading replies from `in` and
// writing to `out`, from the starting board, with its files made through
// `files` in its working folder. Returns the exit status: kExitPlayed also
// when input ends early; the others when reading `in` throws InputFailed or
// `out` fails.
int playGame(std::streambuf& in, std::ostream& out, const Clock& clock,
             FileSystem& files);

}  // namespace sudoku
