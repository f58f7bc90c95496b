// The simulator's side of the command broadcast, for the Windows leg: a
// process that registers the simulator's message, owns a hidden top-level
// window and writes every (wParam, lParam) that reaches it to a file, one
// line each as two 64-bit hexadecimal numbers, after a first line "ready".
// Usage: broadcast_receiver OUTPUT [SECONDS]; it ends after SECONDS (60).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

UINT broadcastMessage = 0;
FILE* output = nullptr;

LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
  if (message != broadcastMessage)
    return DefWindowProcA(window, message, wParam, lParam);
  std::fprintf(output, "%016llx %016llx\n",
               static_cast<unsigned long long>(wParam),
               static_cast<unsigned long long>(lParam));
  std::fflush(output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: broadcast_receiver OUTPUT [SECONDS]\n");
    return 2;
  }
  int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  broadcastMessage = RegisterWindowMessageA("IRSDK_BROADCASTMSG");
  output = std::fopen(argv[1], "wb");
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = receive;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "IrsdkBroadcastReceiver";
  if (broadcastMessage == 0 || output == nullptr ||
      RegisterClassA(&windowClass) == 0) {
    std::fprintf(stderr, "set-up failed: %lu\n", GetLastError());
    return 1;
  }
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "receiver",
                                WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "CreateWindowExA failed: %lu\n", GetLastError());
    return 1;
  }
  std::fprintf(output, "ready\n");
  std::fflush(output);
  SetTimer(window, 1, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageA(&message);
  }
  std::fclose(output);
  return 0;
}
