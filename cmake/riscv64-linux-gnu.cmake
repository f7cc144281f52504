# 64-bit RISC-V (riscv64), a release architecture from Debian 13 on.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SUDOKU_CROSS_TRIPLE riscv64-linux-gnu)
set(SUDOKU_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
