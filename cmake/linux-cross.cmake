# What the Linux cross builds share: Debian's cross compiler for
# SUDOKU_CROSS_TRIPLE, the target's libraries under /usr/<triple>, and
# SUDOKU_QEMU (from qemu-user-static) to run what is built, tests and test
# discovery included. Each architecture's file sets the two and includes this.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SUDOKU_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SUDOKU_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SUDOKU_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu finds the target's dynamic loader and libraries there.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${SUDOKU_QEMU} -L /usr/${SUDOKU_CROSS_TRIPLE})
