# 64-bit little-endian POWER (ppc64el).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(SUDOKU_CROSS_TRIPLE powerpc64le-linux-gnu)
set(SUDOKU_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
