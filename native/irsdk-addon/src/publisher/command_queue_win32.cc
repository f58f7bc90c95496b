#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

#include "../telemetry/platform.h"
#include "command_queue.h"

namespace irsdk::publisher {

namespace {

constexpr char kWindowClass[] = "IrsdkStandInCommands";

struct WindowListener {
  HWND window = nullptr;
  UINT message = 0;
  std::vector<ReceivedCommand> pending;
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  auto* listener = reinterpret_cast<WindowListener*>(
      GetWindowLongPtrA(window, GWLP_USERDATA));
  if (listener == nullptr || message != listener->message)
    return DefWindowProcA(window, message, wParam, lParam);
  if (listener->pending.size() < kCommandQueueCapacity)
    listener->pending.push_back(
        {static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam)});
  return 0;
}

Failure systemFailure(const char* what) {
  return {kFailed, std::string(what) + " failed with error " +
                       std::to_string(GetLastError())};
}

}  // namespace

// A broadcast reaches top-level windows only, so the listener is one that
// is never shown (a message-only window would not receive it). Other
// listeners may run beside it: `replace` has nothing to do here.
bool createCommandQueue(bool, void*& handle, Failure& failure) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassA(&windowClass) == 0 &&
      GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    failure = systemFailure("RegisterClassA");
    return false;
  }
  auto* listener = new (std::nothrow) WindowListener;
  if (listener == nullptr) {
    failure = {kFailed, "out of memory"};
    return false;
  }
  listener->message = RegisterWindowMessageA(platform::kBroadcastMessageName);
  listener->window =
      CreateWindowExA(0, kWindowClass, "irsdk stand-in", WS_OVERLAPPED, 0, 0, 0,
                      0, nullptr, nullptr, instance, nullptr);
  if (listener->message == 0 || listener->window == nullptr) {
    failure = systemFailure(listener->message == 0 ? "RegisterWindowMessageA"
                                                   : "CreateWindowExA");
    if (listener->window != nullptr) DestroyWindow(listener->window);
    delete listener;
    return false;
  }
  SetWindowLongPtrA(listener->window, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(listener));
  handle = listener;
  return true;
}

// Messages sent from other threads and processes reach the window
// procedure while this thread looks at its message queue.
std::vector<ReceivedCommand> receiveCommands(void* handle) {
  auto* listener = static_cast<WindowListener*>(handle);
  MSG message;
  while (PeekMessageA(&message, listener->window, 0, 0, PM_REMOVE))
    DispatchMessageA(&message);
  std::vector<ReceivedCommand> received;
  received.swap(listener->pending);
  return received;
}

void removeCommandQueue(void*& handle) {
  auto* listener = static_cast<WindowListener*>(handle);
  DestroyWindow(listener->window);
  delete listener;
  handle = nullptr;
}

// A window goes with its process: nothing is left to remove.
void removeQueueAtOwnNames() {}

}  // namespace irsdk::publisher
