// A stand-in for another program that holds a file open for a while, sharing
// nothing, as a backup tool or a virus scanner may when a file has just been
// written: opens the file its first argument names, prints "held" and a line
// break once it holds it, holds it for the milliseconds its second argument
// says, and lets go.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: sudoku_holder <file> <milliseconds>\n", stderr);
    return 2;
  }
  const HANDLE held =
      CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "sudoku_holder: error %lu\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  CloseHandle(held);
  return 0;
}
