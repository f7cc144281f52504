#pragma once

#include <array>
#include <streambuf>

// The real console: standard input and output as stream buffers that say
// plainly when the system fails them, which the standard streams do not.
namespace sudoku {

// Reads a file descriptor, standard input by default. An interrupted read is
// retried and a non-blocking one that has nothing yet is waited on; any other
// failure throws InputFailed (game/reader.hpp). End of input is end of file.
class ConsoleInput : public std::streambuf {
 public:
  explicit ConsoleInput(int fd = 0);

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 4096> buffer_;
};

// Writes a file descriptor, standard output by default, holding everything
// until a flush so that a prompt leaves in one write. A write that fails
// makes the flush fail, and the stream that uses it goes bad.
class ConsoleOutput : public std::streambuf {
 public:
  explicit ConsoleOutput(int fd = 1);
  ~ConsoleOutput() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  bool failed_ = false;
  // More than the game prints between two replies.
  std::array<char, 8192> buffer_;
};

}  // namespace sudoku
