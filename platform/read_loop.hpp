#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/file_system.hpp"

namespace sudoku {

// The one read loop of the game's files: reads a file whole from its start
// into `contents` through `readSome(into, size, got)`, where a `got` of 0 is
// the file's end, if it holds at most `limit` bytes. One byte past the limit
// is asked for, to tell a file that holds more (kTooLarge).
template <typename ReadSome>
Status readLoop(std::size_t limit, std::string& contents, ReadSome&& readSome) {
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    std::size_t done = 0;
    Status status = readSome(bytes.data() + got, bytes.size() - got, done);
    if (!status.ok()) return status;
    if (done == 0) break;
    got += done;
  }
  if (got > limit) return Status(Failure::kTooLarge, kLargerThanExpected);
  bytes.resize(got);
  contents = std::move(bytes);
  return Status();
}

}  // namespace sudoku
