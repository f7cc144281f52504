#pragma once

// The numbers that shape a game: its levels, its checks and its score, side
// by side.
namespace sudoku {

// Empty cells in the first puzzle of the three levels (USOR, MEDIU, GREU).
inline constexpr int kLevelCounts[] = {10, 20, 30};
// The score at the main menu and after the redraw option.
inline constexpr int kStartScore = 415;
// Placement checks the player may ask for in one puzzle.
inline constexpr int kChecksPerPuzzle = 3;
// Points taken for each check asked for, whether or not one was left.
inline constexpr int kCheckCost = 5;
// Points taken for each erase dialogue, whether or not the cell was erased.
inline constexpr int kEraseCost = 1;

}  // namespace sudoku
