#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/stream_errors.hpp"

namespace sudoku {

// What a reply that is not a whole number reads as. No question accepts it,
// so every menu and dialogue treats such a reply as a wrong number.
inline constexpr int kNotANumber = 0;

// What waits for the screen: told once everything printed is out, before the
// game waits for a reply, so that the screen never waits for it.
class AfterScreen {
 public:
  virtual ~AfterScreen() = default;
  virtual void screenShown() = 0;
};

// Reads the player's replies from `in`. Everything written to `out` is
// flushed before each reply is read, so a prompt is always on screen while
// the game waits; `afterScreen`, if given, is told next, even where the
// flush failed; a flush that fails then throws OutputFailed, and so no reply
// is read after it. A UTF-8 byte-order mark at the very start of `in` is
// skipped. Whatever `in` throws (InputFailed) passes through.
class Reader {
 public:
  Reader(std::streambuf& in, std::ostream& out,
         AfterScreen* afterScreen = nullptr);

  // The next run of characters between white space, as a whole decimal
  // number (optional sign) in the signed 32-bit range, or kNotANumber for
  // anything else. Throws InputEnded if input ends before the run starts.
  int readNumber();

  // The rest of the current line without its line break ("\n" or "\r\n").
  // A last line without a line break still counts; throws InputEnded if input
  // ends before the first character. A line longer than kLongestLine keeps
  // only its first kLongestLine + 1 characters, enough to refuse it as a name.
  std::string readLine();

  static constexpr std::size_t kLongestLine = 4096;

 private:
  void flush();
  // The next byte of input, or eof.
  int next();
  void skipByteOrderMark();

  std::streambuf& in_;
  std::ostream& out_;
  AfterScreen* afterScreen_;
  bool atStart_ = true;
  // Bytes read while looking for a byte-order mark that was not one, to be
  // read again.
  std::string kept_;
};

}  // namespace sudoku
