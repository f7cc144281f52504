#pragma once

// How the game's streams end it early: thrown where the stream is read or
// flushed, caught where the game ends.
namespace sudoku {

// Thrown when standard input ends while the game waits for a reply; the game
// then stops at once, printing nothing more.
struct InputEnded {};

// Thrown when standard input can't be read; the game then ends at once,
// printing nothing more.
struct InputFailed {};

// Thrown when what was printed can't be written out; the game then ends at
// once, printing nothing more.
struct OutputFailed {};

}  // namespace sudoku
