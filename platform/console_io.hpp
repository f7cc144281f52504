#pragma once

#include <array>
#include <streambuf>

#include "platform/file_system.hpp"
#include "platform/stream_errors.hpp"
#include "platform/system.hpp"

// The real console: standard input and output as stream buffers that say
// plainly when the system fails them, which the standard streams do not.
namespace sudoku {

// Reads a stream, standard input by default. An interrupted read is retried
// and a non-blocking one that has nothing yet is waited on; any other
// failure throws InputFailed. End of input is end of file, and stays so: a
// terminal gives one Ctrl-D as one read of nothing, and input typed after it
// is never read.
class ConsoleInput : public std::streambuf {
 public:
  explicit ConsoleInput(os::Stream stream = os::standardInput());

 protected:
  int_type underflow() override;

 private:
  os::Stream stream_;
  bool ended_ = false;
  std::array<char, 4096> buffer_;
};

// Writes a stream, standard output by default, holding everything until a
// flush so that a prompt leaves in one write. A write that fails makes the
// flush fail, and the stream that uses it goes bad; nothing is written
// after that.
class ConsoleOutput : public std::streambuf {
 public:
  explicit ConsoleOutput(os::Stream stream = os::standardOutput());
  ~ConsoleOutput() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  os::Stream stream_;
  bool failed_ = false;
  // More than the game prints between two replies.
  std::array<char, 8192> buffer_;
};

}  // namespace sudoku
