/*
 * Plays puzzles one after another on the same board until the player declines a replay. Each round
 * blanks cells, then runs the action menu, which hands moves to the add and erase dialogues, until
 * the board matches the solution. The score is the caller's and carries over, while the checks
 * start afresh with each puzzle.
 */
#include "game/game_loop.hpp"

#include <ostream>

#include "board/checks.hpp"
#include "game/dialogues.hpp"

namespace sudoku {

void solveSudoku(Session& session, Board& board, int& spaceFree, int& scor) {
  std::ostream& out = session.screen;
  int index = 0;
  for (;;) {
    // A solved board leaves the free count at 0, so after the first puzzle
    // each one blanks as many cells as puzzles were already started.
    random(board, spaceFree + index, session.clock);
    spaceFree = countEmpty(board.matrix);
    ++index;
    session.show(board.matrix);
    int verif = kChecksPerPuzzle;

    while (!checkFinal(board.matrix, board.correct)) {
      out << "Apasa < 1 > pentru a ADAUGA o valoare< 2 > ELIMINA o valoare"
             "< 3 > Replay < 4 > AJUTOR \n";
      switch (session.reader.readNumber()) {
        case 1:
          click_ADD(session, board, spaceFree, verif, scor);
          break;
        case 2:
          click_ELIMINE(session, board, spaceFree);
          scor -= kEraseCost;
          break;
        case 3:
          session.show(board.matrix);
          // Only the score goes back; the cells and the checks left stay as they are.
          scor = kStartScore;
          break;
        case 4:
          out << "Trebuie sa alegi numarul care nu exista pe aceeasi "
                 "coloana, linie sau patrat! \n";
          break;
        default:
          out << "Numar gresit, incercati din nou...\n";
          break;
      }
    }

    out << "Felicitari!\n";
    // A score of 0 or less is not shown: from 415, 83 checks at 5 points reach 0.
    if (scor > 0) out << "Ai " << scor << " puncte:)\n";
    out << "Daca mai vrei sa joci, apasa < 1 >";
    if (session.reader.readNumber() != 1) return;
  }
}

}  // namespace sudoku
