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

void login(Session& session) {
  session.screen << "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!";
  createPlayerFile(session.files, session.reader.readLine());
}

bool isWindowsFileName(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
    return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  // Device names stay devices with any extension, and with spaces before it.
  std::string base = upper(name.substr(0, name.find('.')));
  base.erase(base.find_last_not_of(' ') + 1);
  static const char* const kDevices[] = {"CON", "PRN",    "AUX",
                                         "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (base == device) return false;
  }
  if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) {
    return true;
  }
  // COM and LPT with a digit, 0 included, or a superscript 1, 2 or 3 (in
  // UTF-8, as names reach here).
  const std::string number = base.substr(3);
  static const char* const kNumbers[] = {"\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return false;
  for (const char* superscript : kNumbers) {
    if (number == superscript) return false;
  }
  return true;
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
  const std::filesystem::path path = files.pathFromName(name);
  if (path.empty()) return;
  // Told nothing: a name the folder refuses still lets the player play.
  (void)files.createEmpty(path);
}

}  // namespace sudoku
