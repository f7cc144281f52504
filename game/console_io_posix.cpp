#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "game/console_io.hpp"
#include "game/reader.hpp"

namespace sudoku {
namespace {

// Waits until `fd` can be read or written, for a descriptor that the parent
// left non-blocking. A failed wait counts as ready, and the next call then
// reports the failure.
void waitFor(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {}

ConsoleInput::int_type ConsoleInput::underflow() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      setg(buffer_.data(), buffer_.data(),
           buffer_.data() + static_cast<std::size_t>(got));
      return traits_type::to_int_type(buffer_[0]);
    }
    if (got == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    if (!wouldBlock(errno)) throw InputFailed{};
    waitFor(fd_, POLLIN);
  }
}

ConsoleOutput::ConsoleOutput(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool ConsoleOutput::drain() {
  const char* next = pbase();
  while (!failed_ && next < pptr()) {
    const ssize_t written =
        ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (written > 0) {
      next += written;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && wouldBlock(errno)) {
      waitFor(fd_, POLLOUT);
    } else {
      failed_ = true;
    }
  }
  // What could not be written is dropped: once a write failed, nothing more
  // goes out.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

}  // namespace sudoku
