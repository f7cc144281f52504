#include "game/reader.hpp"

#include <cstdint>
#include <limits>

namespace sudoku {
namespace {

using Traits = std::char_traits<char>;

bool isSpace(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

void Reader::flush() {
  if (!out_.flush()) throw OutputFailed{};
}

Reader::Reader(std::streambuf& in, std::ostream& out) : in_(in), out_(out) {}

int Reader::readNumber() {
  flush();
  int c = in_.sbumpc();
  while (isSpace(c)) c = in_.sbumpc();
  if (c == Traits::eof()) throw InputEnded{};

  // The whole run is consumed even when it is no number, so that none of it
  // is read again as the next reply.
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = in_.sbumpc();
  constexpr std::int64_t kLimit =
      std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t magnitude = 0;
  bool number = isDigit(c);
  for (; c != Traits::eof() && !isSpace(c); c = in_.sbumpc()) {
    if (!number || !isDigit(c)) {
      number = false;
      continue;
    }
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) number = false;
  }
  if (!number) return kNotANumber;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) return kNotANumber;
  return static_cast<int>(value);
}

std::string Reader::readLine() {
  flush();
  int c = in_.sbumpc();
  if (c == Traits::eof()) throw InputEnded{};
  std::string line;
  for (; c != Traits::eof() && c != '\n'; c = in_.sbumpc()) {
    if (line.size() <= kLongestLine) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r' && line.size() <= kLongestLine) {
    line.pop_back();
  }
  return line;
}

}  // namespace sudoku
