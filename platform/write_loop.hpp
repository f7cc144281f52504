#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/file_system.hpp"

namespace sudoku {

// The one write loop of the game, for files and the console alike: writes
// the whole of `data` through `writeSome(data, written)`, going on after a
// partial write or an interrupted one (unless interrupted
// `kRetriesInARow` times in a row); when a non-blocking stream is not
// ready it waits with `waitReady()` and goes on, unless the wait itself
// fails or the stream is still not ready after `kRetriesInARow` writes
// in a row.
template <typename WriteSome, typename WaitReady>
Status writeLoop(std::string_view data, WriteSome&& writeSome,
                 WaitReady&& waitReady) {
  int interruptions = 0;
  int notReady = 0;
  while (!data.empty()) {
    std::size_t written = 0;
    Status status = writeSome(data, written);
    if (status.ok()) {
      if (written == 0) return Status(Failure::kOther, kNothingWritten);
      data.remove_prefix(std::min(written, data.size()));
      interruptions = 0;
      notReady = 0;
    } else if (status.failure() == Failure::kTryAgain) {
      // A stream whose wait says ready while every write says "try again"
      // would hold the game for ever.
      if (++notReady == kRetriesInARow) return status;
      if (Status ready = waitReady(); !ready.ok()) return ready;
    } else if (status.failure() != Failure::kInterrupted ||
               ++interruptions == kRetriesInARow) {
      return status;
    }
  }
  return Status();
}

}  // namespace sudoku
