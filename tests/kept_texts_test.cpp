// The texts the game keeps as they have always been are explained in four
// places, one for each kind of reader: the README's table, the English and
// the Romanian manual pages, and the Windows guide (in Romanian and in
// English). Each quotes only texts the game prints, and all quote the same.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/grid.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku::testing {
namespace {

using Texts = std::set<std::string>;

std::vector<std::string> linesOf(const std::string& file) {
  std::ifstream in(std::string(SUDOKU_SOURCE_DIR) + "/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `file` from the first that starts with `from` to the first
// after it that starts with `to`, or that is empty if `to` is.
std::vector<std::string> section(const std::string& file,
                                 const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> found;
  bool in = false;
  for (const std::string& line : linesOf(file)) {
    if (in && (to.empty() ? line.empty() : line.rfind(to, 0) == 0)) break;
    if (line.rfind(from, 0) == 0) in = true;
    if (in) found.push_back(line);
  }
  return found;
}

// The README: what the first column of the table quotes, in backticks.
Texts fromTable(const std::vector<std::string>& lines) {
  Texts texts;
  for (const std::string& line : lines) {
    if (line.rfind("| ", 0) != 0) continue;
    const std::string first = line.substr(2, line.find(" | ") - 2);
    for (std::size_t open = first.find('`'); open != std::string::npos;) {
      const std::size_t close = first.find('`', open + 1);
      texts.insert(first.substr(open + 1, close - open - 1));
      open = first.find('`', close + 1);
    }
  }
  return texts;
}

// A manual page's words as a reader sees them: "\-" is a hyphen.
std::string unescaped(std::string words) {
  for (std::size_t at = words.find("\\-"); at != std::string::npos;
       at = words.find("\\-", at)) {
    words.erase(at, 1);
  }
  return words;
}

// The words of a font request, quoted or not.
std::vector<std::string> words(const std::string& request) {
  std::vector<std::string> found;
  std::istringstream in(request);
  in >> std::ws;
  while (in.peek() != EOF) {
    std::string word;
    if (in.peek() == '"') {
      in.get();
      std::getline(in, word, '"');
    } else {
      in >> word;
    }
    found.push_back(unescaped(word));
    in >> std::ws;
  }
  return found;
}

// A manual page: the bold words of each item's tag (.B, .BR's bold ones, and
// .BI's bold and italic ones run together, as "Mai ai N spatii libere").
Texts fromPage(const std::vector<std::string>& lines) {
  Texts texts;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    const std::string& tag = lines[i + 1];
    const std::size_t space = tag.find(' ');
    const std::string request = tag.substr(0, space);
    if (space == std::string::npos) continue;
    const std::vector<std::string> each = words(tag.substr(space));
    if (request == ".B") {
      std::string all;
      for (const std::string& word : each)
        all += (all.empty() ? "" : " ") + word;
      texts.insert(all);
    } else if (request == ".BI") {
      std::string all;
      for (const std::string& word : each) all += word;
      texts.insert(all);
    } else if (request == ".BR") {
      for (std::size_t k = 0; k < each.size(); k += 2) texts.insert(each[k]);
    }
  }
  return texts;
}

// The Windows guide: each item's quotes before the colon that ends its tag,
// but a gloss, quoted in brackets.
Texts fromGuide(const std::vector<std::string>& lines) {
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    if (line.rfind("   - ", 0) == 0) {
      items.push_back(line.substr(5));
    } else if (!items.empty() && line.rfind("     ", 0) == 0) {
      items.back() += " " + line.substr(5);
    }
  }
  Texts texts;
  for (const std::string& item : items) {
    for (std::size_t at = 0; at < item.size() && item[at] != ':'; ++at) {
      if (item[at] != '"') continue;
      const std::size_t close = item.find('"', at + 1);
      if (at == 0 || item[at - 1] != '(') {
        texts.insert(item.substr(at + 1, close - at - 1));
      }
      at = close;
    }
  }
  return texts;
}

// What the game prints where a reader meets these texts, numbers as 1.
std::vector<std::string> gameTexts() {
  using namespace texts;
  return {
      std::string(kSignIn),      std::string(kLevels),
      std::string(kLevelWrong),  std::string(kActions),
      std::string(kActionWrong), std::string(kRange) + std::string(kAddPrompt),
      std::string(kErasePrompt), std::string(kClash),
      std::string(kNoChecks),    std::string(kRefusedErase),
      freeAndOffer(1, 1),        scoreLine(1),
      saved(startingGrid()),     saveFailedLine("No space left on device")};
}

// Whether the game prints `text`, an N in it standing for a number.
bool printed(std::string text) {
  for (std::size_t at = text.find(" N "); at != std::string::npos;
       at = text.find(" N ")) {
    text.replace(at, 3, " 1 ");
  }
  for (const std::string& game : gameTexts()) {
    if (game.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(KeptTexts, EveryPlaceQuotesTheSameTextsAndTheGamePrintsThem) {
  const Texts readme = fromTable(section("README.md", "## Texts kept", "## "));
  const struct {
    const char* place;
    Texts texts;
  } places[] = {
      {"README.md", readme},
      {"doc/sudoku.6.in",
       fromPage(section("doc/sudoku.6.in", ".SH TEXTS KEPT", ".SH FILES"))},
      {"doc/sudoku.ro.6.in",
       fromPage(section("doc/sudoku.ro.6.in", ".SH \"TEXTE P", ".SH FI"))},
      {"doc/windows-guide.txt.in, in Romanian",
       fromGuide(section("doc/windows-guide.txt.in", "Texte pastrate", ""))},
      {"doc/windows-guide.txt.in, in English",
       fromGuide(section("doc/windows-guide.txt.in", "Texts kept", ""))},
  };
  EXPECT_GE(readme.size(), 10u) << "the README's table was not found";
  for (const auto& place : places) {
    SCOPED_TRACE(place.place);
    for (const std::string& text : readme) {
      EXPECT_EQ(place.texts.count(text), 1u) << "not quoted: \"" << text << '"';
    }
    for (const std::string& text : place.texts) {
      EXPECT_EQ(readme.count(text), 1u)
          << "not in the README: \"" << text << '"';
    }
    for (const std::string& text : place.texts) {
      EXPECT_TRUE(printed(text)) << "the game never prints \"" << text << '"';
    }
  }
}

}  // namespace
}  // namespace sudoku::testing
