# 32-bit ARM with hardware floating point (armhf), as on Raspberry Pi OS's
# 32-bit releases and other ARMv7 boards.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SUDOKU_CROSS_TRIPLE arm-linux-gnueabihf)
set(SUDOKU_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
