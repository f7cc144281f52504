# 32-bit x86 (i386): 32-bit long and pointers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SUDOKU_CROSS_TRIPLE i686-linux-gnu)
set(SUDOKU_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# qemu-i386 7.2 (Debian 12's) hangs when a program starts a second thread;
# the game has none, but these two tests do. They run on every other build.
set(SUDOKU_EMULATOR_LEAVES_OUT
    "ConsoleInput.WaitsForLateRepliesOnANonBlockingInput:ConsoleOutput.FinishesPartialWritesToASlowReader")
