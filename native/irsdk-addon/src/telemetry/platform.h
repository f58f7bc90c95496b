// The five operating-system calls that attaching to the block needs, named
// after the kernel32 functions they stand for, and the one that sends the
// simulator a command. One implementation is linked per platform: kernel32
// and user32 on Windows, POSIX shared memory, named semaphores and a
// message queue elsewhere. Nothing in them keeps state but the number
// Windows gives the registered message.
#pragma once

#include <cstdint>

#include "block_view.h"

namespace irsdk::platform {

// An opened named object; null when opening failed.
using Handle = void*;

// The simulator's objects, as named on Windows. The POSIX stand-in's names
// are made in posix_names.h.
constexpr const char kMappingName[] = "Local\\IRSDKMemMapFileName";
constexpr const char kEventName[] = "Local\\IRSDKDataValidEvent";

// OpenEventA(SYNCHRONIZE, FALSE, kEventName).
Handle openEvent();

// OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName).
Handle openFileMapping();

// MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0): a read-only view of the
// whole object with its size; a null base when it cannot be mapped.
BlockView mapViewOfFile(Handle mapping);

// UnmapViewOfFile; the result is not examined.
void unmapViewOfFile(const BlockView& view);

// CloseHandle for a mapping or event handle; the result is not examined.
void closeHandle(Handle handle);

// The simulator listens for commands under this registered window message.
// The POSIX stand-in is a message queue that the listener creates, of the
// listener's user alone; each command is one 8-byte message, wParam then
// lParam, little-endian.
constexpr const char kBroadcastMessageName[] = "IRSDK_BROADCASTMSG";
constexpr int kBroadcastMessageSize = 8;

enum class BroadcastResult { sent, noListener, queueFull, failed };

// SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA(
// kBroadcastMessageName), wParam, lParam): never waits for a receiver.
BroadcastResult sendBroadcast(uint32_t wParam, uint32_t lParam);

}  // namespace irsdk::platform
