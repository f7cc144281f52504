#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The few file operations the game makes, each of which differs by platform.
// None of them follows a symbolic link, opens a file that exists or waits on
// a FIFO or a device.
namespace sudoku {

// Creates `path` as a new, empty file with the bits of a newly created file.
// Returns false, creating nothing and touching nothing, when anything at all
// stands under that name or the file system refuses it.
bool createNewFile(const std::filesystem::path& path);

// The file in the working directory that a name typed at the console names:
// its bytes as they are where file names are bytes; converted from the
// console's code page where they are not. Empty if it can't be converted.
std::filesystem::path pathFromConsole(const std::string& typed);

// Replaces `target` whole with `text`, whose line breaks are written as the
// platform's text files break lines: writes a new temporary file beside it,
// under a name no file has, and renames it over `target`. A reader sees the
// old text or the new one. On any failure `target` stays as it was, no
// temporary file is left, and false is returned.
bool replaceFile(const std::filesystem::path& target, std::string_view text);

// The names a save tries, in turn, for its temporary file beside `target`:
// first "<target>.<process number>.tmp", which keeps two games in one folder
// apart; then, if another file holds that name, random ones.
std::filesystem::path temporaryName(const std::filesystem::path& target,
                                    int attempt);
inline std::filesystem::path firstTemporaryName(
    const std::filesystem::path& target) {
  return temporaryName(target, 0);
}

// This process's number, as the system gives it.
long processNumber();

// For the game's process, once at start: a file-size limit fails a save
// instead of killing the game, and an interrupt, termination or hang-up
// (each unless it was ignored at start) removes the temporary file being
// written before it ends the game as that signal does.
void guardSaves();

}  // namespace sudoku
