#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "platform/console_io.hpp"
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
  const int aFolder = open(folder.path().c_str(), O_RDONLY);
  const int writeOnly =
      open((folder.path() / "f").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(aFolder, 0);
  ASSERT_GE(writeOnly, 0);
  const struct {
    const char* what;
    int fd;
  } cases[] = {
      {"a folder", aFolder},
      {"a file open only for writing", writeOnly},
      {"a closed descriptor", 1000},
  };
  for (const auto& c : cases) {
    ConsoleInput input(c.fd);
    EXPECT_THROW(input.sgetc(), InputFailed) << c.what;
  }
  close(aFolder);
  close(writeOnly);
}

// Each flush sends what was held in one write, the first and every later
// one: text printed after a flush waits for the next.
TEST(ConsoleOutput, HoldsTextUntilAFlush) {
  Pipe channel;
  ConsoleOutput output(channel.ends[1]);
  std::ostream out(&output);
  fcntl(channel.ends[0], F_SETFL, O_NONBLOCK);
  char buffer[16384];
  for (const std::size_t size : {5000, 300, 7000}) {
    out << std::string(size, 'a') << "prompt";
    EXPECT_LT(read(channel.ends[0], buffer, sizeof buffer), 0)
        << "written early, " << size;
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(read(channel.ends[0], buffer, sizeof buffer),
              static_cast<ssize_t>(size + 6));
  }
}

// A non-blocking output that a slow reader keeps full takes part of a write
// or nothing at all: the rest is waited for and written, in order.
TEST(ConsoleOutput, FinishesPartialWritesToASlowReader) {
  Pipe channel;
  fcntl(channel.ends[1], F_SETFL, O_NONBLOCK);
  const int room = fcntl(channel.ends[1], F_GETPIPE_SZ);
  ASSERT_GT(room, 0);
  // The pipe is left with less room than one flush needs.
  const std::string filler(static_cast<std::size_t>(room) - 1000, 'f');
  ASSERT_EQ(::write(channel.ends[1], filler.data(), filler.size()),
            static_cast<ssize_t>(filler.size()));
  std::string sent;
  for (int i = 0; sent.size() < 7000; ++i) sent += std::to_string(i) + ' ';
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    while (received.size() < filler.size() + sent.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const ssize_t got = read(channel.ends[0], buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  auto flushed = std::async(std::launch::async, [&] {
    ConsoleOutput output(channel.ends[1]);
    std::ostream out(&output);
    out << sent;
    return static_cast<bool>(out.flush());
  });
  // A writer that stops short of the end would wait for ever: it is told
  // after a bound far above what a loaded machine needs, and the test ends
  // there.
  if (flushed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the flush did not finish within 20 s";
    std::fflush(stdout);
    std::_Exit(1);
  }
  EXPECT_TRUE(flushed.get());
  channel.closeEnd(1);  // the reader ends whatever came
  reader.join();
  EXPECT_TRUE(received == filler + sent);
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
