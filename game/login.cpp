#include "game/login.hpp"

#include <filesystem>

#include "board/file_system.hpp"

namespace sudoku {

void login(Console& console) {
  console.out << "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!";
  createPlayerFile(console.reader.readLine());
}

bool isPlainFileName(const std::string& name) {
  constexpr char kSeparator = std::filesystem::path::preferred_separator;
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string{'/', kSeparator, '\0'}) ==
             std::string::npos;
}

void createPlayerFile(const std::string& name) {
  if (!isPlainFileName(name)) return;
  createNewFile(name);
}

}  // namespace sudoku
