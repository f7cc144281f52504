# 32-bit x86 (i386): 32-bit long and pointers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SUDOKU_CROSS_TRIPLE i686-linux-gnu)
set(SUDOKU_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# qemu-i386 7.2 (Debian 12's) hangs when a dynamically linked i386 program
# forks or starts a thread; linked statically, the same program runs. The
# game and its tests are linked so here, and behave as they would natively.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
