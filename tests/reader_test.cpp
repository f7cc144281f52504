#include "game/reader.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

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

// A byte-order mark, as Windows editors start a UTF-8 file, is skipped at the
// very start of input only; bytes that only begin like one are the reply's.
TEST(Reader, SkipsAByteOrderMarkAtTheStart) {
  const struct {
    const char* input;
    const char* first;  // the first line read
  } cases[] = {
      {"\xEF\xBB\xBF"
       "Ana\nIon",
       "Ana"},
      {"\xEF\xBB\xBF\nIon", ""},
      {"\xEF\xBC\xA1na\nIon", "\xEF\xBC\xA1na"},  // a fullwidth A
      {"\xEF\xBB"
       "Ana\nIon",
       "\xEF\xBB"
       "Ana"},
      {"\xEF\nIon", "\xEF"},
      {"Ana\xEF\xBB\xBF\nIon", "Ana\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    std::stringbuf in(c.input);
    std::ostringstream out;
    Reader reader(in, out);
    EXPECT_EQ(reader.readLine(), c.first) << c.input;
    EXPECT_EQ(reader.readLine(), "Ion") << c.input;
  }
  std::stringbuf marked(
      "\xEF\xBB\xBF"
      "7 \xEF\xBB\xBF"
      "8");
  std::ostringstream out;
  Reader reader(marked, out);
  EXPECT_EQ(reader.readNumber(), 7);
  EXPECT_EQ(reader.readNumber(), kNotANumber);  // only at the very start
  std::stringbuf onlyMark("\xEF\xBB\xBF");
  Reader empty(onlyMark, out);
  EXPECT_THROW(empty.readLine(), InputEnded);
}

}  // namespace
}  // namespace sudoku
