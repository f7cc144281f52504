#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_system.hpp"

// The standard streams and the process's signals: the primitives each
// platform implements in its own file, beside its file system.
namespace sudoku::os {

// A standard stream: its descriptor, the C runtime's on Windows.
using Stream = int;

Stream standardInput();
Stream standardOutput();
Stream standardError();

// For the game's process, first of all: a standard stream closed at start
// (as `sudoku 2>&-` leaves it) is opened on the null device, the wrong way
// round (input for writing, output for reading), as careful programs do. Its
// number is then never a file's of the game, into which the game would write
// that stream's text, and the stream fails as a closed one does. Windows:
// nothing to do, as the game's files are handles, never those numbers.
// False if the null device could not be opened.
[[nodiscard]] bool holdStandardStreams();

// Readies a standard stream for the game's use. Windows: input is read as
// raw bytes, and output breaks lines with CR LF. POSIX: nothing to do.
void useForInput(Stream stream);
void useForOutput(Stream stream);

// Reads what `stream` has, up to `size` bytes, and says how many in `got`;
// 0 is the end of input. Windows: a Ctrl-Z typed first at a console is the
// end of input too (never in piped bytes).
Status readSome(Stream stream, char* buffer, std::size_t size,
                std::size_t& got);

// Writes some of `data` to `stream`, at least one byte on success.
Status writeSome(Stream stream, std::string_view data, std::size_t& written);

// Waits until a non-blocking `stream` can be read or written. A failed wait
// is a failure, never taken as ready. Windows has no non-blocking standard
// streams, and returns at once.
Status waitReady(Stream stream, bool forWriting);

// For the game's process, once at start, so that no signal or console event
// leaves a save half done, nor kills the game unannounced. POSIX: a file-size
// limit fails a save, and a write to a pipe whose reader quit fails (SIGPIPE
// ignored), instead of killing the game; an interrupt, termination or
// hang-up (each unless it was ignored at start) removes the temporary file
// being written, or lets the save finish its rename first, then ends the game
// as that signal does; as process 1, whose signals the kernel drops, with
// status 128 plus its number. Windows: a console interrupt, break or close
// waits for a save in progress to be committed or discarded, then ends the
// game as Windows would. False if a handler could not be set: the game plays,
// unguarded.
[[nodiscard]] bool guardSaves();

}  // namespace sudoku::os
