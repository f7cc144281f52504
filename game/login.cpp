#include "game/login.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace sudoku {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return text;
}

}  // namespace

void login(Console& console) {
  console.out << "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!";
  createPlayerFile(console.files, console.reader.readLine());
}

bool isWindowsFileName(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Device names stay devices with any extension, and with spaces before it.
  std::string base = upper(name.substr(0, name.find('.')));
  base.erase(base.find_last_not_of(' ') + 1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices) {
    if (base == device) return false;
  }
  const bool numbered = base.size() == 4 && base[3] >= '1' && base[3] <= '9';
  return !(numbered &&
           (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0));
}

bool isPlainFileName(const std::string& name, bool windowsNames) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string{'/', '\0'}) != std::string::npos) {
    return false;
  }
  return !windowsNames || isWindowsFileName(name);
}

void createPlayerFile(FileSystem& files, const std::string& name) {
  if (!isPlainFileName(name, files.windowsNames())) return;
  const std::filesystem::path path = files.pathFromConsole(name);
  if (path.empty()) return;
  Handle handle = kNoHandle;
  if (!files.createNew(path, /*temporary=*/false, handle).ok()) return;
  // The player file is never written: a failed close loses nothing.
  (void)File(files, handle).close();
}

}  // namespace sudoku
