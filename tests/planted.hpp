#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku::testing {

// Something that may already stand under a name the game writes: planted at
// `name`, with `outside` a file elsewhere that links and hard links reach.
struct Planted {
  const char* what;
  void (*plant)(const std::filesystem::path& name,
                const std::filesystem::path& outside);
  // Whether it means something else, or nothing, to a Windows game under
  // Wine: symbolic links and FIFOs.
  bool posixOnly;
};
// A file, a hard link, a link to a file, a dangling link, a FIFO, a folder.
extern const std::vector<Planted> kPlanted;

// Everything about `path` that a write through it would change: its type,
// where it links to, and a regular file's contents.
std::string describe(const std::filesystem::path& path);

// Sets or clears an inode flag of `folder` (FS_APPEND_FL, FS_IMMUTABLE_FL)
// as chattr does; false where the file system or this user's privileges
// refuse it.
bool setFolderFlag(const std::filesystem::path& folder, int flag, bool on);

// Writes `bytes` over the first bytes of the file `path`, which stays the
// same file and keeps the rest, as another program would; with `keepTime`,
// its time of last change is put back as it was (as cp -p, rsync -t and
// tar x do). False, with errno set, where it can't.
bool writeOver(const std::filesystem::path& path, std::string_view bytes,
               bool keepTime);

// The bits a newly created file gets: 0666 less the umask.
unsigned newFileMode();
// The permission bits of `path` itself.
unsigned permissions(const std::filesystem::path& path);

}  // namespace sudoku::testing
