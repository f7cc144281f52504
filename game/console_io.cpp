#include "game/console_io.hpp"

namespace sudoku {

// The parts of the output buffer that don't touch the system; drain() and
// the constructors are each platform's.
ConsoleOutput::~ConsoleOutput() { drain(); }

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ConsoleOutput::sync() { return drain() ? 0 : -1; }

}  // namespace sudoku
