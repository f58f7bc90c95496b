// The five operating-system calls that attaching to the block needs, named
// after the kernel32 functions they stand for, the waits on the data-valid
// event, and the one that sends the simulator a command. One implementation
// is linked per platform: kernel32 and user32 on Windows, POSIX shared
// memory, a futex and a message queue elsewhere. Nothing in them keeps
// state but the number Windows gives the registered message.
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

// OpenEventA(SYNCHRONIZE, FALSE, kEventName). The POSIX stand-in's event is
// a small shared-memory object at the event's name holding a 32-bit
// counter, which the publisher raises after each tick and then wakes every
// waiter of every process on (FUTEX_WAKE); it is mapped read-only.
Handle openEvent();

// OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName).
Handle openFileMapping();

// MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0): a read-only view of the
// whole object with its size; a null base when it cannot be mapped.
BlockView mapViewOfFile(Handle mapping);

// UnmapViewOfFile; the result is not examined.
void unmapViewOfFile(const BlockView& view);

// CloseHandle for a mapping, event or wake handle; the result is not
// examined. Safe from any thread.
void closeHandle(Handle handle);

// The event's count of signals (POSIX: its counter, read with acquire
// order), to be taken before the tick is read and handed to waitForEvent:
// a tick published after it changes the count, so that the wait returns at
// once. Windows events have no count: 0.
uint32_t eventCount(Handle event);

enum class EventWait {
  signalled,  // the event was set (POSIX: its count differs from `count`)
  woken,      // `wake` was set, or wakeEventWaiters, or a spurious wake
  timedOut,
  failed,  // returned at once without waiting: not to be called again at once
};

// Waits at most `milliseconds` for the event. Windows: WaitForMultipleObjects
// on the event and `wake`, so that another thread of the process can end the
// wait without touching the simulator's event. Linux: FUTEX_WAIT on the
// counter while it holds `count`, which works on the read-only mapping and
// reaches across processes; `wake` plays no part. Elsewhere: a sleep of a
// millisecond at a time and a look at the counter.
EventWait waitForEvent(Handle event, uint32_t count, Handle wake,
                       uint32_t milliseconds);

// Wakes the waits on `event` so that they look again (Linux: FUTEX_WAKE of
// every waiter on the counter, in every process: they find nothing new and
// wait on). Nothing on Windows, where waits are ended through their `wake`.
void wakeEventWaiters(Handle event);

// A handle that ends one waitForEvent from another thread: an unnamed
// auto-reset event on Windows; null on POSIX, whose waits are ended by
// wakeEventWaiters. setWakeHandle takes null.
Handle createWakeHandle();
void setWakeHandle(Handle wake);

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
