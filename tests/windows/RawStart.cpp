// corvale-rawstart PROGRAM LINE: starts PROGRAM with LINE as its whole
// command line, exactly as written (a starter may write any line, which no
// argument vector can express), with this program's standard handles, and
// exits with its exit status.

#include <windows.h>
// After <windows.h>, whose declarations it needs.
#include <shellapi.h>

#include <cstdio>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) {
    std::fputs("usage: corvale-rawstart PROGRAM LINE\n", stderr);
    return 120;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[1], argv[2], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "corvale-rawstart: CreateProcessW failed: %lu\n", GetLastError());
    return 121;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 122;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
