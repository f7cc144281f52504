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
// Played out, or input ended, but the step file does not hold the last board
// shown.
inline constexpr int kExitNotSaved = 3;

// Runs the game from sign-in to its end, reading replies from `in` and
// writing to `out`, from the starting board, with its files made through
// `files` in its working folder; a step file that can't be saved is told on
// `errors`. Returns the exit status: kExitPlayed also when input ends early;
// kExitNotSaved when the game ends so but the step file, read back at the
// end, does not hold the last board shown;
// kExitInputFailed and kExitOutputFailed when reading `in` throws
// InputFailed or `out` fails, whatever the step file holds, since the game
// was cut short and its save failures were told already.
int playGame(std::streambuf& in, std::ostream& out, std::ostream& errors,
             const Clock& clock, FileSystem& files);

}  // namespace sudoku
