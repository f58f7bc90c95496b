// The delay-load hook against a table of notifications and module names,
// run under wine by the Windows leg. It prints one line per case and exits
// non-zero when any case fails.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <delayimp.h>

#include <cstdio>

namespace {

struct HookCase {
  unsigned notification;
  const char* dll;
  bool answersHost;  // true: the host executable; false: null
};

constexpr HookCase kCases[] = {
    {dliNotePreLoadLibrary, "node.exe", true},
    {dliNotePreLoadLibrary, "NODE.EXE", true},
    {dliNotePreLoadLibrary, "Node.Exe", true},
    {dliNotePreLoadLibrary, "node.exe.dll", false},
    {dliNotePreLoadLibrary, "node.ex", false},
    {dliNotePreLoadLibrary, "xnode.exe", false},
    {dliNotePreLoadLibrary, "node.dll", false},
    {dliNotePreLoadLibrary, "electron.exe", false},
    {dliNotePreLoadLibrary, "", false},
    {dliNotePreLoadLibrary, nullptr, false},
    {dliStartProcessing, "node.exe", false},
    {dliNotePreGetProcAddress, "node.exe", false},
    {dliFailLoadLib, "node.exe", false},
    {dliFailGetProc, "node.exe", false},
    {dliNoteEndProcessing, "node.exe", false},
};

}  // namespace

int main() {
  const FARPROC host = reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
  int failures = 0;
  for (const HookCase& c : kCases) {
    DelayLoadInfo info = {};
    info.cb = sizeof info;
    info.szDll = c.dll;
    FARPROC answer = __pfnDliNotifyHook2(c.notification, &info);
    bool ok = answer == (c.answersHost ? host : nullptr);
    failures += ok ? 0 : 1;
    std::printf("%s notification %u, %s: %s\n", ok ? "ok" : "FAILED",
                c.notification, c.dll ? c.dll : "(null name)",
                answer == nullptr ? "null"
                : answer == host  ? "host"
                                  : "other");
  }
  std::printf("%d of %d cases failed\n", failures,
              static_cast<int>(sizeof kCases / sizeof kCases[0]));
  return failures == 0 ? 0 : 1;
}
