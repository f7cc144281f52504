// A stand-in for another program that holds a file open for a while, sharing
// nothing, as a backup tool or a virus scanner may when a file has just been
// written: opens the file its first argument names, prints "held" and a line
// break once it holds it, holds it for the milliseconds its second argument
// says, and lets go. With a third argument, "change", it first writes one
// byte over the file's first, as a sync client may, the size kept.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
  const bool change = argc == 4 && std::wstring(argv[3]) == L"change";
  if (argc != 3 && !change) {
    std::fputs("usage: sudoku_holder <file> <milliseconds> [change]\n", stderr);
    return 2;
  }
  const HANDLE held =
      CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "sudoku_holder: error %lu\n", GetLastError());
    return 1;
  }
  DWORD written = 0;
  if (change && (!WriteFile(held, "X", 1, &written, nullptr) || written != 1)) {
    std::fprintf(stderr, "sudoku_holder: error %lu\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  CloseHandle(held);
  return 0;
}
