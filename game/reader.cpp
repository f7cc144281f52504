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
  const bool shown = static_cast<bool>(out_.flush());
  // A board the screen could not show is saved all the same: the file
  // follows the play.
  if (afterScreen_ != nullptr) afterScreen_->screenShown();
  if (!shown) throw OutputFailed{};
}

Reader::Reader(std::streambuf& in, std::ostream& out, AfterScreen* afterScreen)
    : in_(in), out_(out), afterScreen_(afterScreen) {}

int Reader::next() {
  if (atStart_) skipByteOrderMark();
  if (kept_.empty()) return in_.sbumpc();
  const int c = Traits::to_int_type(kept_.front());
  kept_.erase(0, 1);
  return c;
}

// Many Windows editors start a UTF-8 file with a byte-order mark; piped in,
// it would become part of the player's name. Bytes that only begin like one
// are kept as the reply's.
void Reader::skipByteOrderMark() {
  atStart_ = false;
  static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  for (const unsigned char byte : kMark) {
    if (in_.sgetc() != byte) return;
    kept_ += static_cast<char>(in_.sbumpc());
  }
  kept_.clear();
}

int Reader::readNumber() {
  flush();
  int c = next();
  while (isSpace(c)) c = next();
  if (c == Traits::eof()) throw InputEnded{};

  // The whole run is consumed even when it is no number, so that none of it
  // is read again as the next reply.
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = next();
  constexpr std::int64_t kLimit =
      std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t magnitude = 0;
  bool number = isDigit(c);
  for (; c != Traits::eof() && !isSpace(c); c = next()) {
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
  int c = next();
  if (c == Traits::eof()) throw InputEnded{};
  std::string line;
  for (; c != Traits::eof() && c != '\n'; c = next()) {
    if (line.size() <= kLongestLine) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r' && line.size() <= kLongestLine) {
    line.pop_back();
  }
  return line;
}

}  // namespace sudoku
