# 64-bit IBM Z (s390x): big-endian.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SUDOKU_CROSS_TRIPLE s390x-linux-gnu)
set(SUDOKU_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
