#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/process.hpp"

namespace sudoku::testing {

// The built game in `folder`, with output checked byte for byte.
class Game : public GameProcess {
 public:
  explicit Game(const std::filesystem::path& folder,
                const std::function<void()>& inChild = {})
      : GameProcess(folder, {SUDOKU_BINARY}, inChild) {}

  // Reads as many bytes as `expected` holds and compares them.
  ::testing::AssertionResult expect(std::string_view expected) {
    const std::string got = read(expected.size());
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected\n[" << expected << "]\ngot\n[" << got << "]";
  }
};

}  // namespace sudoku::testing
