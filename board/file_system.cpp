#include "board/file_system.hpp"

#include <random>
#include <string>

namespace sudoku {

std::filesystem::path temporaryName(const std::filesystem::path& target,
                                    int attempt) {
  std::filesystem::path name = target;
  if (attempt == 0) {
    // Read once: every save would otherwise cost a system call for it.
    static const std::string suffix =
        "." + std::to_string(processNumber()) + ".tmp";
    name += suffix;
    return name;
  }
  // Another file took the name: someone else's choice, so go where no one
  // can guess.
  static std::mt19937_64 generator{std::random_device{}()};
  name += "." + std::to_string(generator() % 1000000000000) + ".tmp";
  return name;
}

}  // namespace sudoku
