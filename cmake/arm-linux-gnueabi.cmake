# 32-bit ARM with software floating point (armel), for ARMv5 boards: no
# lock-free atomics the compiler can count on.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(SUDOKU_CROSS_TRIPLE arm-linux-gnueabi)
set(SUDOKU_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
