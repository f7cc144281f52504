#include "game/reader.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace sudoku {
namespace {

TEST(Reader, ReadsEachRunOnceAsANumberOrNot) {
  const struct {
    const char* reply;
    int number;
  } cases[] = {
      {"7", 7},
      {"-3", -3},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", kNotANumber},
      {"-2147483649", kNotANumber},
      {"99999999999999999999999", kNotANumber},
      {"abc", kNotANumber},
      {"1.5", kNotANumber},
      {"7x", kNotANumber},
      {"x7", kNotANumber},
      {"-", kNotANumber},
      {"+-1", kNotANumber},
      {"\x01\xff", kNotANumber},
  };
  for (const auto& c : cases) {
    // The run after it must come out whole: nothing is read twice or lost.
    std::stringbuf in(std::string(" \t") + c.reply + "\r\n\n 42");
    std::ostringstream out;
    Reader reader(in, out);
    EXPECT_EQ(reader.readNumber(), c.number) << "reply " << c.reply;
    EXPECT_EQ(reader.readNumber(), 42) << "after " << c.reply;
    EXPECT_THROW(reader.readNumber(), InputEnded) << "after " << c.reply;
  }
}

TEST(Reader, EndOfInputBeforeAReply) {
  for (const char* input : {"", "  \n\t "}) {
    std::stringbuf in(input);
    std::ostringstream out;
    Reader reader(in, out);
    EXPECT_THROW(reader.readNumber(), InputEnded) << '"' << input << '"';
  }
}

TEST(Reader, ReadsLines) {
  std::stringbuf in("Ana Maria\r\n  1\n\nlast");
  std::ostringstream out;
  Reader reader(in, out);
  EXPECT_EQ(reader.readLine(), "Ana Maria");
  EXPECT_EQ(reader.readLine(), "  1");
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_EQ(reader.readLine(), "last");
  EXPECT_THROW(reader.readLine(), InputEnded);
}

TEST(Reader, KeepsEnoughOfALongLineToRefuseIt) {
  std::stringbuf in(std::string(100000, 'a') + "\n3");
  std::ostringstream out;
  Reader reader(in, out);
  EXPECT_EQ(reader.readLine().size(), Reader::kLongestLine + 1);
  EXPECT_EQ(reader.readNumber(), 3);
}

// A stream buffer that counts flushes, to show the prompt goes out before
// each read.
class CountingBuffer : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  int sync() override {
    ++syncs;
    return 0;
  }
};

TEST(Reader, FlushesBeforeEachReply) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  std::stringbuf in("name\n1 2");
  Reader reader(in, out);
  reader.readLine();
  reader.readNumber();
  reader.readNumber();
  EXPECT_EQ(buffer.syncs, 3);
}

}  // namespace
}  // namespace sudoku
