/*
 * Runs the two moves that change the board, adding a value and erasing one, as dialogues over the
 * session's reader and screen. Each asks until its numbers are in range, turns the player's
 * 1-based row and column into 0-based indexes, makes the move and shows the board again. The
 * checks left and the score belong to the caller and are changed through references, so they last
 * from move to move.
 */
#include "game/dialogues.hpp"

#include <ostream>

#include "board/cell_edits.hpp"
#include "board/checks.hpp"

namespace sudoku {
namespace {

constexpr const char* kRangeError = "Introdu numere de la 1 la 9";

bool inRange(int number) { return number >= 1 && number <= kGridSize; }

}  // namespace

void click_ADD(Session& session, Board& board, int& spaceFree, int& verif,
               int& scor) {
  std::ostream& out = session.screen;
  Reader& reader = session.reader;
  int line = 0;
  int column = 0;
  int value = 0;
  for (;;) {
    out << "Introdu valorile in urmatoarea ordine : linie , coloana si "
           "valoare \n";
    line = reader.readNumber();
    column = reader.readNumber();
    value = reader.readNumber();
    // A reply that is no number reads as 0 and fails this test, so "x 5 3" asks for all three
    // again.
    if (inRange(line) && inRange(column) && inRange(value)) break;
    out << kRangeError;
  }
  out << "Mai ai " << spaceFree << " spatii libere \n"
      << "Daca vrei sa verifici, apasa< 1 > , Mai ai " << verif
      << " verificari disponibile! esau apasa < 2 > pentru a continua.\n";
  if (reader.readNumber() == 1) {
    if (verif > 0) {
      --verif;
      // Checked on the board before the value is put, as the player asked.
      out << (valid(line - 1, column - 1, value, board.matrix)
                  ? "BRAVO!\n"
                  : "NU, numarul nu e corect. Trebuie sa elimini numarul pus "
                    "in sudoku:D\n");
    } else {
      out << "Scuze, nu mai ai verificari disponibile, le-ai folosit pe "
             "toate.\n";
    }
    scor -= kCheckCost;
  }
  // Reached whatever the check said: a value called wrong is still put, and the player has to
  // erase it in a later move.
  addValue(board, line - 1, column - 1, value, spaceFree);
  session.show(board.matrix);
}

void click_ELIMINE(Session& session, Board& board, int& spaceFree) {
  std::ostream& out = session.screen;
  int line = 0;
  int column = 0;
  for (;;) {
    out << "Introdu valorile in urmatoarea ordine : linie and coloana  ";
    line = session.reader.readNumber();
    column = session.reader.readNumber();
    if (inRange(line) && inRange(column)) break;
    out << kRangeError;
  }
  if (!Elimin(board, line - 1, column - 1, spaceFree)) {
    out << "Ai ales gresit!\n";
  }
  session.show(board.matrix);
}

}  // namespace sudoku
