# 64-bit little-endian MIPS (mips64el).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(SUDOKU_CROSS_TRIPLE mips64el-linux-gnuabi64)
set(SUDOKU_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
