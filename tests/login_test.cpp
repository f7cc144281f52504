#include "game/login.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Names = std::vector<std::string>;

TEST(Login, CreatesAnEmptyFileNamedAsTyped) {
  testing::ScriptedSession scripted(" Ana Maria\r\n");
  login(scripted.session());
  EXPECT_EQ(scripted.output(),
            "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!");
  EXPECT_EQ(scripted.files().read(" Ana Maria"), "");
  EXPECT_EQ(scripted.files().names(), Names{" Ana Maria"});
  EXPECT_EQ(scripted.files().openFiles(), 0u);
}

// Whatever stands under the name stays as it was, and a name the file
// system refuses makes nothing, in silence.
TEST(Login, LeavesWhatStandsUnderTheNameAlone) {
  MemoryFileSystem files;
  files.plantFile("Ion", "scor vechi");
  files.plantFolder("Dan");
  createPlayerFile(files, "Ion");
  createPlayerFile(files, "Dan");
  EXPECT_EQ(files.read("Ion"), "scor vechi");
  EXPECT_EQ(files.names(), (Names{"Dan", "Ion"}));

  FaultFileSystem failing(files);
  failing.fail(FaultFileSystem::Call::kCreate, 1, 1);
  createPlayerFile(failing, "Ana");
  EXPECT_EQ(files.names(), (Names{"Dan", "Ion"}));
}

// Names that could reach outside the folder make nothing, and neither do
// names the file system refuses or already holds; on a file system with
// Windows' rules, neither do Windows' own.
TEST(Login, PlayerNames) {
  // POSIX's rules need paths that take a backslash as a byte of a name,
  // which a Windows build's do not.
  std::vector<bool> rules = {true};
  if (std::filesystem::path::preferred_separator == '/') rules.push_back(false);
  for (const bool windows : rules) {
    for (const auto& c : testing::playerNames("/tmp")) {
      SCOPED_TRACE(c.typed.substr(0, 40) + (windows ? " (Windows)" : ""));
      testing::ScriptedSession scripted(c.typed + "\n", windows);
      MemoryFileSystem& files = scripted.files();
      files.plantFolder("a");
      files.plantFile("existent", "continut");
      login(scripted.session());
      Names expected = testing::kBeforeSignIn;
      if (windows ? c.windows : c.posix) expected.push_back(c.made);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(files.names(), expected);
      EXPECT_EQ(files.read("existent"), "continut");
    }
  }
}

// Windows' rules, checked on every platform: a name that Windows would take
// as a folder, a drive, a stream or a device is refused.
TEST(Login, WindowsFileNames) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"Ana Maria", true},  {"a\\b", false},        {"C:x", false},
      {"x:stream", false},  {"a/b", false},         {"CON", false},
      {"con", false},       {"Con.txt", false},     {"nul.tar.gz", false},
      {"AUX ", false},      {"aux  .txt", false},   {"PRN", false},
      {"COM1", false},      {"lpt9.log", false},    {"COM0", false},
      {"lpt0.txt", false},  {"COM10", true},        {"LPT", true},
      {"CONSOLA", true},    {"COM¹", false},        {"com².txt", false},
      {"LPT³ .log", false}, {"LPT⁴", true},         {"COMx", true},
      {"CONIN$", false},    {"conout$.txt", false}, {"CONIN", true},
      {"Ion.", false},      {"Ion ", false},        {"...", false},
      {"Ion.txt", true},    {".Ion", true},         {"Ștefan", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isWindowsFileName(c.name), c.plain) << c.name;
  }
}

}  // namespace
}  // namespace sudoku
