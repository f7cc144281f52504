#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstddef>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

#include "platform/console_io.hpp"

namespace sudoku {
namespace {

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() { EXPECT_EQ(_pipe(ends, 65536, _O_BINARY), 0); }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) _close(end);
    }
  }
  void closeEnd(int which) {
    _close(ends[which]);
    ends[which] = -1;
  }
  int ends[2] = {-1, -1};
};

// Piped bytes arrive as they were sent, CR LF and a Ctrl-Z included, even
// as the very first byte: only a console takes Ctrl-Z as the end.
TEST(ConsoleInput, ReadsPipedBytesAsSent) {
  for (const std::string sent : {"Ana\r\n1 \x1a 2\r\n", "\x1a\r\nAna\r\n"}) {
    Pipe channel;
    ASSERT_EQ(_write(channel.ends[1], sent.data(),
                     static_cast<unsigned>(sent.size())),
              static_cast<int>(sent.size()));
    channel.closeEnd(1);
    ConsoleInput input(channel.ends[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(&input), {}), sent);
  }
}

TEST(ConsoleInput, ReadErrorsThrow) {
  ConsoleInput input(1000);
  EXPECT_THROW(input.sgetc(), InputFailed);
}

TEST(ConsoleOutput, BreaksLinesWithCrLf) {
  Pipe channel;
  {
    ConsoleOutput output(channel.ends[1]);
    std::ostream out(&output);
    out << "SUDOKU\nprompt";
    ASSERT_TRUE(out.flush());
  }
  channel.closeEnd(1);
  char buffer[64];
  const int got = _read(channel.ends[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
            "SUDOKU\r\nprompt");
}

TEST(ConsoleOutput, AFailedWriteFailsTheStream) {
  ConsoleOutput output(1000);
  std::ostream out(&output);
  out << "prompt";
  EXPECT_FALSE(out.flush());
}

}  // namespace
}  // namespace sudoku
