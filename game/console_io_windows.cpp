#include <fcntl.h>
#include <io.h>

#include "game/console_io.hpp"
#include "game/reader.hpp"

namespace sudoku {
namespace {

// Ctrl-Z then Enter ends input at a Windows console.
constexpr char kConsoleEnd = '\x1a';

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {
  // Raw bytes: the reader takes CR LF as a line break itself, and a Ctrl-Z
  // in piped data stays data, as on Linux.
  _setmode(fd_, _O_BINARY);
}

ConsoleInput::int_type ConsoleInput::underflow() {
  const int got =
      _read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
  if (got < 0) throw InputFailed{};
  if (got == 0) return traits_type::eof();
  if (buffer_[0] == kConsoleEnd && _isatty(fd_)) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(),
       buffer_.data() + static_cast<std::size_t>(got));
  return traits_type::to_int_type(buffer_[0]);
}

ConsoleOutput::ConsoleOutput(int fd) : fd_(fd) {
  // Text mode: the C library writes each line break as CR LF.
  _setmode(fd_, _O_TEXT);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool ConsoleOutput::drain() {
  const char* next = pbase();
  while (!failed_ && next < pptr()) {
    const int written = _write(fd_, next, static_cast<unsigned>(pptr() - next));
    if (written > 0) {
      next += written;
    } else {
      failed_ = true;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

}  // namespace sudoku
