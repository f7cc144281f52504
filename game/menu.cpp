/*
 * Shows the main menu until a level is chosen, then plays one game on the caller's board and
 * returns. Help and wrong replies lead back to the main menu; replays happen inside solveSudoku.
 */
#include "game/menu.hpp"

#include <ostream>

#include "game/game_loop.hpp"

namespace sudoku {

void read_menu(Session& session, Board& board) {
  std::ostream& out = session.screen;
  for (;;) {
    // The score is set anew each time the main menu is shown.
    int scor = kStartScore;
    out << "            SUDOKU\n"
           "Apasa < 1 > pentru a incepe\n"
           "< 2 > pentru mai multe informatii...\n";
    const int reply = session.reader.readNumber();
    if (reply == 2) {
      out << "In acest joc veti alege patratelul unde puneti valorile "
             "mentionand numarul liniei si cel al coloanei. Apoi veti adauga "
             "numarul de la 1 la 9 \n";
      continue;
    }
    if (reply != 1) {
      out << "Numar gresit, incearca din nou...\n";
      continue;
    }
    out << "Apasa < 1 > pentru USOR\n"
           "< 2 > pentru MEDIU \n"
           "< 3 > pentru GREU\n"
           "< 4 > inapoi la mediu\n";
    const int level = session.reader.readNumber();
    if (level >= 1 && level <= 3) {
      // The test above keeps the index inside the table: reply 2 reads element 1, so 20 cells.
      int spaceFree = kLevelCounts[level - 1];
      solveSudoku(session, board, spaceFree, scor);
      return;
    }
    // Reply 4 goes back to the main menu without an error.
    if (level != 4) out << "Numar gresit , incearca din nou...\n";
  }
}

}  // namespace sudoku
