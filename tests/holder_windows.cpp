// A stand-in for another program that holds a file open for a while: opens
// the file its first argument names for reading and writing, prints "held"
// and a line break once it holds it, holds it for the milliseconds its second
// argument says, and lets go. It shares nothing, as a backup tool or a virus
// scanner may when a file has just been written; with "shared" among the
// arguments that follow, it shares reading and writing, as editors and sync
// clients do. With "change", it first writes one byte over the file's first,
// as a sync client may, the size kept.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
  bool change = false;
  DWORD sharing = 0;
  bool understood = argc >= 3;
  for (int i = 3; i < argc; ++i) {
    const std::wstring word = argv[i];
    if (word == L"change") {
      change = true;
    } else if (word == L"shared") {
      sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else {
      understood = false;
    }
  }
  if (!understood) {
    std::fputs("usage: sudoku_holder <file> <milliseconds> [shared] [change]\n",
               stderr);
    return 2;
  }
  const HANDLE held =
      CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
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
