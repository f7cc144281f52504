/*
 * Carries the game's input and output as stream buffers over the system's stream calls. Input
 * refills its buffer when the bytes run out; output holds text until a flush, a full buffer or
 * destruction sends it through drain(). Both wait for a stream that is not ready, and both
 * remember a final state: input its end, output its first failure.
 */
#include "platform/console_io.hpp"

#include <cstddef>
#include <string_view>

#include "platform/write_loop.hpp"

namespace sudoku {

ConsoleInput::ConsoleInput(os::Stream stream) : stream_(stream) {
  os::useForInput(stream_);
}

ConsoleInput::int_type ConsoleInput::underflow() {
  // Remembered so that a later call does not read again: on a terminal, a read after the end could
  // wait for more typing.
  if (ended_) return traits_type::eof();
  // Bounded as interruptions are: a stream whose wait says ready while every
  // read says "try again" would hold the game for ever.
  for (int interruptions = 0, notReady = 0;;) {
    std::size_t got = 0;
    const Status status =
        os::readSome(stream_, buffer_.data(), buffer_.size(), got);
    if (status.ok()) {
      if (got == 0) {
        ended_ = true;
        return traits_type::eof();
      }
      setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
      return traits_type::to_int_type(buffer_[0]);
    }
    if (status.failure() == Failure::kTryAgain) {
      if (++notReady == kRetriesInARow ||
          !os::waitReady(stream_, /*forWriting=*/false).ok()) {
        throw InputFailed{};
      }
    } else if (status.failure() != Failure::kInterrupted ||
               ++interruptions == kRetriesInARow) {
      throw InputFailed{};
    }
  }
}

ConsoleOutput::ConsoleOutput(os::Stream stream) : stream_(stream) {
  os::useForOutput(stream_);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

ConsoleOutput::~ConsoleOutput() { drain(); }

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  // drain() resets the buffer, which makes room for `c` below. Given eof there is nothing to
  // store, and 0 reports success because it differs from eof.
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ConsoleOutput::sync() { return drain() ? 0 : -1; }

bool ConsoleOutput::drain() {
  // After the first failure nothing is sent to the system, and later flushes fail at once.
  if (!failed_ && pptr() > pbase()) {
    const std::string_view held(pbase(),
                                static_cast<std::size_t>(pptr() - pbase()));
    failed_ = !writeLoop(
                   held,
                   [&](std::string_view rest, std::size_t& written) {
                     return os::writeSome(stream_, rest, written);
                   },
                   [&] { return os::waitReady(stream_, /*forWriting=*/true); })
                   .ok();
  }
  // What could not be written is dropped: once a write failed, nothing more
  // goes out.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

}  // namespace sudoku
