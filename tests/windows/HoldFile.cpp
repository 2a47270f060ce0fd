// corvale-holdfile FILE MARKER SECONDS: opens FILE for writing without
// sharing it with anybody (as a program that keeps the run log open would),
// creates MARKER once it holds it, and keeps it SECONDS seconds.

#include <windows.h>
// After <windows.h>, whose declarations it needs.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    std::fputs("usage: corvale-holdfile FILE MARKER SECONDS\n", stderr);
    return 120;
  }
  HANDLE held = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "corvale-holdfile: cannot open the file: %lu\n", GetLastError());
    return 121;
  }
  HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) * 1000);
  CloseHandle(held);
  return 0;
}
