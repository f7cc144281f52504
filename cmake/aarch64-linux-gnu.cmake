# 64-bit ARM (arm64), as on Raspberry Pi OS and other ARM boards.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SUDOKU_CROSS_TRIPLE aarch64-linux-gnu)
set(SUDOKU_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
