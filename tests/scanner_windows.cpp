// A stand-in for a virus scanner, an indexer or a sync client: opens every
// temporary file of the step file that it finds in its working folder for
// about 30 ms, sharing reading and writing but not deletion, again and again
// (each save makes a new file under the same name), until its standard input
// ends; then prints how many times it found one and how many it opened.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

int main() {
  std::atomic<bool> watching{true};
  int seen = 0;
  int opened = 0;
  std::thread watcher([&] {
    while (watching) {
      WIN32_FIND_DATAW found;
      const HANDLE search = FindFirstFileW(L"WriteEasy.txt.*.tmp", &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        ++seen;
        const HANDLE held = CreateFileW(
            found.cFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) continue;
        ++opened;
        Sleep(30);
        CloseHandle(held);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  });
  while (std::getchar() != EOF) {
  }
  watching = false;
  watcher.join();
  std::printf("%d %d\n", seen, opened);
  return 0;
}
