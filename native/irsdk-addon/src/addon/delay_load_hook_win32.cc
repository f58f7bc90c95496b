// Windows only. The Node-API imports name "node.exe" and are bound on first
// use. This hook answers that name with the executable that loaded us, so
// the functions come from the host whatever its file name (an Electron app,
// a renamed node.exe). Every other notification or name gets null, and the
// loader carries on as usual.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <delayimp.h>

namespace {

constexpr char kRuntimeModule[] = "node.exe";

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only on purpose: a locale-aware comparison would depend on
// whatever locale the host has set.
bool isRuntimeModule(const char* name) {
  if (name == nullptr) return false;
  const char* expected = kRuntimeModule;
  for (; *name != '\0' && *expected != '\0'; ++name, ++expected)
    if (lowerAscii(*name) != *expected) return false;
  return *name == '\0' && *expected == '\0';
}

FARPROC WINAPI loadFromHost(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr ||
      !isRuntimeModule(info->szDll))
    return nullptr;
  return reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
}

}  // namespace

// The loader's helper reads this by name. MSVC's header declares it const,
// mingw-w64's does not; the definition has to match the declaration.
extern "C" {
#if defined(_MSC_VER)
const PfnDliHook __pfnDliNotifyHook2 = loadFromHost;
#else
PfnDliHook __pfnDliNotifyHook2 = loadFromHost;
#endif
}
