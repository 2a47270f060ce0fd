#include <windows.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/Process.h"
#include "rtl/Text.h"
#include "rtl/WideTextWindows.h"

namespace corvale {
namespace {

// Whether the handle for `which` leads somewhere (a console, a pipe, a file).
bool HasHandle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void WriteAll(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
    if (!WriteFile(h, text.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

// The C run-times in the process each keep a copy of the environment, read
// by getenv: the client library reads the copy of its own run-time.
void RemoveFromRunTimeCopies(const std::wstring& name) {
  using PutEnv = int(__cdecl*)(const wchar_t*, const wchar_t*);
  for (const wchar_t* module : {L"ucrtbase.dll", L"msvcrt.dll"}) {
    HMODULE crt = GetModuleHandleW(module);
    if (crt == nullptr) continue;
    auto put = reinterpret_cast<PutEnv>(reinterpret_cast<void*>(GetProcAddress(crt, "_wputenv_s")));
    if (put != nullptr) put(name.c_str(), L"");
  }
}

}  // namespace

const char kPathSeparator = '\\';

std::string ExePath() {
  static const std::string path = [] {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::string();
      if (n < buf.size()) return Utf8FromWide(std::wstring_view(buf.data(), n));
      buf.resize(buf.size() * 2);
    }
  }();
  return path;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  return end == std::string::npos ? path : path.substr(end + 1);
}

bool IsAbsolutePath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && separator(path.front())) return true;
  return path.size() >= 3 && path[1] == ':' && separator(path[2]) &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string CurrentDir() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::vector<wchar_t> buf(size);
  const DWORD n = GetCurrentDirectoryW(size, buf.data());
  return n == 0 || n >= size ? std::string() : Utf8FromWide(std::wstring_view(buf.data(), n));
}

void RemoveEnvironmentVariables(const std::string& prefix) {
  std::vector<std::wstring> names;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::string text = Utf8FromWide(entry);
    // "=C:=C:\\shop" and the like: the system's own entries start with "=".
    const std::size_t eq = text.find('=', 1);
    const std::string name = text.substr(0, eq);
    // Names of the environment compare without regard to case on Windows.
    if (name.size() >= prefix.size() && SameTextAscii(name.substr(0, prefix.size()), prefix))
      names.push_back(WideFromUtf8(name));
  }
  FreeEnvironmentStringsW(block);
  for (const std::wstring& name : names) {
    SetEnvironmentVariableW(name.c_str(), nullptr);
    RemoveFromRunTimeCopies(name);
  }
}

void ProtectProcess() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void LoadDatabaseLibrary() {
  static const bool loaded = [] {
    // libpq.dll, libssl and libcrypto are built with Visual C++ and import
    // its run-time, which the ZIP does not carry. The loader would raise an
    // exception for a missing DLL on the first call into libpq; asking
    // first gives a message that says what to install.
    if (LoadLibraryExW(L"vcruntime140.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) == nullptr)
      throw Exception(
          "libpq.dll needs the Microsoft Visual C++ 2015-2022 Redistributable (x64), which is "
          "not installed: install it (https://aka.ms/vs/17/release/vc_redist.x64.exe) and start "
          "corvale again");
    if (LoadLibraryExW(L"libpq.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) == nullptr) {
      const DWORD code = GetLastError();
      throw Exception("libpq.dll or a DLL it needs could not be loaded from " + ExeDir() +
                      " (error " + std::to_string(code) +
                      "): put the DLLs of the ZIP back beside corvale.exe");
    }
    return true;
  }();
  (void)loaded;
}

void UseLocaleWithUntranslatedMessages() {
  // The Windows build's client library carries no translations, and the C
  // run-time library has no category of messages.
  std::setlocale(LC_ALL, "");
}

void PrepareStandardStreams() {
  // A program of the windows subsystem gets no console of its own. Started
  // from a console without redirection, it writes to that console, so that
  // help, version and errors are seen; started by the shop system with
  // handles, it uses them; started with none, it writes nowhere.
  if (HasHandle(STD_OUTPUT_HANDLE) && HasHandle(STD_ERROR_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (HasHandle(which)) continue;
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // Held for the whole process as its standard handle.
    if (console != INVALID_HANDLE_VALUE) SetStdHandle(which, console);
  }
}

void WriteStandardOutput(const std::string& text) { WriteAll(STD_OUTPUT_HANDLE, text); }

void WriteStandardError(const std::string& text) { WriteAll(STD_ERROR_HANDLE, text); }

}  // namespace corvale
