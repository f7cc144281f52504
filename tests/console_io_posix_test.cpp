#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <thread>

#include "platform/console_io.hpp"
#include "game/reader.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) close(end);
    }
  }
  void closeEnd(int which) {
    close(ends[which]);
    ends[which] = -1;
  }
  int ends[2] = {-1, -1};
};

std::string readAll(ConsoleInput& input) {
  return std::string(std::istreambuf_iterator<char>(&input), {});
}

// A parent may leave standard input non-blocking: replies that come late are
// waited for, not taken as an error or the end.
TEST(ConsoleInput, WaitsForLateRepliesOnANonBlockingInput) {
  Pipe channel;
  fcntl(channel.ends[0], F_SETFL, O_NONBLOCK);
  std::thread typist([&] {
    for (const char* reply : {"Ana\n", "1 ", "2\n"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_GT(::write(channel.ends[1], reply, strlen(reply)), 0);
    }
    channel.closeEnd(1);
  });
  ConsoleInput input(channel.ends[0]);
  EXPECT_EQ(readAll(input), "Ana\n1 2\n");
  typist.join();
}

TEST(ConsoleInput, ReadErrorsThrow) {
  testing::ScopedTempDir folder;
  const struct {
    const char* what;
    int fd;
  } cases[] = {
      {"a folder", open(folder.path().c_str(), O_RDONLY)},
      {"a file open only for writing",
       open((folder.path() / "f").c_str(), O_WRONLY | O_CREAT, 0600)},
      {"a closed descriptor", 1000},
  };
  for (const auto& c : cases) {
    ConsoleInput input(c.fd);
    EXPECT_THROW(input.sgetc(), InputFailed) << c.what;
    if (c.fd != 1000) close(c.fd);
  }
}

TEST(ConsoleOutput, HoldsTextUntilAFlush) {
  Pipe channel;
  ConsoleOutput output(channel.ends[1]);
  std::ostream out(&output);
  out << std::string(5000, 'a') << "prompt";
  fcntl(channel.ends[0], F_SETFL, O_NONBLOCK);
  char buffer[16384];
  EXPECT_LT(read(channel.ends[0], buffer, sizeof buffer), 0) << "written early";
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(read(channel.ends[0], buffer, sizeof buffer), 5006);
}

TEST(ConsoleOutput, AFailedWriteFailsTheStream) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ConsoleOutput output(full);
  std::ostream out(&output);
  out << "prompt";
  EXPECT_FALSE(out.flush());
  close(full);
}

}  // namespace
}  // namespace sudoku
