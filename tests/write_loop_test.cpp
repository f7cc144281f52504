#include "platform/write_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace sudoku {
namespace {

// A stream that answers each write with the next scripted step: a number of
// bytes taken, or a failure; and each wait with success unless told.
struct ScriptedStream {
  struct Step {
    std::size_t taken;
    Failure failure;
  };
  std::deque<Step> steps;
  bool waitFails = false;
  std::string received;
  int waits = 0;

  Status write(std::string_view data, std::size_t& written) {
    const Step step =
        steps.empty() ? Step{data.size(), Failure::kNone} : steps.front();
    if (!steps.empty()) steps.pop_front();
    if (step.failure != Failure::kNone) return Status(step.failure, "scripted");
    written = std::min(step.taken, data.size());
    received.append(data.substr(0, written));
    return Status();
  }
  Status wait() {
    ++waits;
    return waitFails ? Status(Failure::kOther, "poll failed") : Status();
  }
};

using Steps = std::deque<ScriptedStream::Step>;

// The bound the handbook promises, written out: rows that took it from the
// code would follow any change to it.
constexpr int kPromisedBound = 1000;

Steps interruptions(int count) {
  return Steps(static_cast<std::size_t>(count), {0, Failure::kInterrupted});
}

Steps notReady(int count) {
  return Steps(static_cast<std::size_t>(count), {0, Failure::kTryAgain});
}

Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WriteLoop, WritesEverythingOrSaysWhyNot) {
  const std::string text = "+-------+\n| 1 5 4 |\n+-------+\n";
  const struct {
    const char* name;
    Steps steps;
    bool waitFails;
    bool whole;
    int waits;
  } cases[] = {
      {"one write", {}, false, true, 0},
      // A loop that takes a partial write for the whole loses the rest.
      {"partial writes",
       {{1, Failure::kNone}, {5, Failure::kNone}},
       false,
       true,
       0},
      {"interrupted", {{0, Failure::kInterrupted}}, false, true, 0},
      // Interruptions between which a write got through are not in a row.
      {"interrupted often, with progress between",
       interruptions(kPromisedBound - 1) + Steps{{2, Failure::kNone}} +
           interruptions(kPromisedBound - 1),
       false, true, 0},
      // A file system that answers every write so would hold the game: one
      // fewer gets through, one more does not.
      {"interrupted just fewer times than the bound",
       interruptions(kPromisedBound - 1), false, true, 0},
      {"interrupted without end", interruptions(kPromisedBound), false, false,
       0},
      // A stream whose wait says ready while no write gets through would
      // hold the game: bounded as interruptions are, and counted exactly.
      {"not ready without end", notReady(kPromisedBound), false, false,
       kPromisedBound - 1},
      {"not ready often, with progress between",
       notReady(kPromisedBound - 1) + Steps{{2, Failure::kNone}} +
           notReady(kPromisedBound - 1),
       false, true, 2 * (kPromisedBound - 1)},
      // A slow reader of a non-blocking stream is waited for, not failed.
      {"not ready, then ready",
       {{3, Failure::kNone}, {0, Failure::kTryAgain}, {0, Failure::kTryAgain}},
       false,
       true,
       2},
      {"the wait fails", {{0, Failure::kTryAgain}}, true, false, 1},
      {"a failed write",
       {{4, Failure::kNone}, {0, Failure::kOther}},
       false,
       false,
       0},
      {"nothing written", {{0, Failure::kNone}}, false, false, 0},
  };
  for (const auto& c : cases) {
    ScriptedStream stream;
    stream.steps = c.steps;
    stream.waitFails = c.waitFails;
    const Status status = writeLoop(
        text,
        [&](std::string_view data, std::size_t& written) {
          return stream.write(data, written);
        },
        [&] { return stream.wait(); });
    EXPECT_EQ(status.ok(), c.whole) << c.name;
    if (c.whole) {
      EXPECT_EQ(stream.received, text) << c.name;
    }
    EXPECT_EQ(stream.waits, c.waits) << c.name;
  }
}

}  // namespace
}  // namespace sudoku
