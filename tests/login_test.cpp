#include "game/login.hpp"

#include <gtest/gtest.h>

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

// Names that could reach outside the folder are never handed to the file
// system; on a file system with Windows' rules, neither are Windows' own.
TEST(Login, RefusesNamesOutsideTheFolder) {
  const struct {
    std::string name;
    bool posix;    // created where names follow POSIX alone
    bool windows;  // created where they follow Windows' rules too
  } cases[] = {
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"sub/x", false, false},
      {"../x", false, false},
      {"/tmp/x", false, false},
      {std::string("a\0b", 3), false, false},
      {"x/", false, false},
      {"a\\b", true, false},
      {"...", true, false},
      {"C:x", true, false},
      {"Ana Maria", true, true},
  };
  for (const bool windows : {false, true}) {
    for (const auto& c : cases) {
      MemoryFileSystem memory("\n", windows);
      FaultFileSystem files(memory);
      EXPECT_EQ(isPlainFileName(c.name, windows), windows ? c.windows : c.posix)
          << c.name << (windows ? " (Windows)" : "");
      createPlayerFile(files, c.name);
      EXPECT_EQ(files.created().size(), windows ? c.windows : c.posix)
          << c.name << (windows ? " (Windows)" : "");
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
