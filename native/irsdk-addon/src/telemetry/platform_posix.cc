// POSIX stand-in for the simulator's named objects: the file mapping is a
// shared-memory object, the data-valid event a shared-memory object holding
// a counter that the publisher raises and wakes waiters on, and the
// command broadcast a message queue that only a listener creates. Which
// objects at those names are taken is posix_named_object.h's rule.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <mqueue.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#else
#include <atomic>
#include <chrono>
#include <thread>
#endif

#include <new>

#include "platform.h"
#include "posix_named_object.h"
#include "posix_names.h"

namespace irsdk::platform {

namespace {

// Every kind of object hides behind one opaque handle, as on Windows: an
// open descriptor (the block), or a mapped counter (the event).
struct PosixHandle {
  int descriptor = -1;
  const uint32_t* counter = nullptr;
};

// The event object's counter, at its offset 0.
constexpr size_t kEventSize = sizeof(uint32_t);

PosixHandle* handleOf(Handle handle) {
  return static_cast<PosixHandle*>(handle);
}

#if !defined(__linux__)
// Raised by wakeEventWaiters, looked at by the sleeping waits.
std::atomic<uint32_t> wakeEpoch{0};
#endif

}  // namespace

Handle openEvent() {
  const PosixNames& names = posixNames();
  if (names.refused) return nullptr;
  int descriptor = openNamedObject(names.event, O_RDONLY);
  if (descriptor < 0) return nullptr;
  size_t size = 0;
  void* base = MAP_FAILED;
  if (usableObject(descriptor, kEventSize, size))
    base = mmap(nullptr, kEventSize, PROT_READ, MAP_SHARED, descriptor, 0);
  close(descriptor);  // the mapping keeps the object
  if (base == MAP_FAILED) return nullptr;
  auto* handle =
      new (std::nothrow) PosixHandle{-1, static_cast<const uint32_t*>(base)};
  if (handle == nullptr) munmap(base, kEventSize);
  return handle;
}

Handle openFileMapping() {
  const PosixNames& names = posixNames();
  if (names.refused) return nullptr;
  int descriptor = openNamedObject(names.mapping, O_RDONLY);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !ownedByUserAlone(status)) {
    close(descriptor);
    return nullptr;
  }
  auto* handle = new (std::nothrow) PosixHandle{descriptor, nullptr};
  if (handle == nullptr) close(descriptor);
  return handle;
}

BlockView mapViewOfFile(Handle mapping) {
  PosixHandle* handle = handleOf(mapping);
  size_t size = 0;
  if (handle == nullptr || !usableObject(handle->descriptor, 1, size))
    return {};
  void* base =
      mmap(nullptr, size, PROT_READ, MAP_SHARED, handle->descriptor, 0);
  if (base == MAP_FAILED) return {};
  return {static_cast<const unsigned char*>(base), size};
}

void unmapViewOfFile(const BlockView& view) {
  munmap(const_cast<unsigned char*>(view.base), view.size);
}

void closeHandle(Handle handle) {
  PosixHandle* posixHandle = handleOf(handle);
  if (posixHandle == nullptr) return;
  if (posixHandle->counter != nullptr)
    munmap(const_cast<uint32_t*>(posixHandle->counter), kEventSize);
  else
    close(posixHandle->descriptor);
  delete posixHandle;
}

uint32_t eventCount(Handle event) {
  return __atomic_load_n(handleOf(event)->counter, __ATOMIC_ACQUIRE);
}

#if defined(__linux__)
// A shared futex (no FUTEX_PRIVATE_FLAG): the kernel keys it by the object
// and offset, so waiters of every process that maps the object meet the
// publisher's wake.
EventWait waitForEvent(Handle event, uint32_t count, Handle,
                       uint32_t milliseconds) {
  const uint32_t* counter = handleOf(event)->counter;
  struct timespec timeout = {static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000};
  long result =
      syscall(SYS_futex, counter, FUTEX_WAIT, count, &timeout, nullptr, 0);
  int error = errno;
  if (__atomic_load_n(counter, __ATOMIC_ACQUIRE) != count)
    return EventWait::signalled;
  if (result == 0 || error == EINTR || error == EAGAIN) return EventWait::woken;
  return error == ETIMEDOUT ? EventWait::timedOut : EventWait::failed;
}

void wakeEventWaiters(Handle event) {
  syscall(SYS_futex, handleOf(event)->counter, FUTEX_WAKE, INT_MAX, nullptr,
          nullptr, 0);
}
#else
// No futex here: a look at the counter every millisecond. Untested.
EventWait waitForEvent(Handle event, uint32_t count, Handle,
                       uint32_t milliseconds) {
  const uint32_t* counter = handleOf(event)->counter;
  uint32_t epoch = wakeEpoch.load();
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (__atomic_load_n(counter, __ATOMIC_ACQUIRE) != count)
      return EventWait::signalled;
    if (wakeEpoch.load() != epoch) return EventWait::woken;
    if (std::chrono::steady_clock::now() >= deadline)
      return EventWait::timedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void wakeEventWaiters(Handle) { wakeEpoch.fetch_add(1); }
#endif

Handle createWakeHandle() { return nullptr; }

void setWakeHandle(Handle) {}

// Opened for each command and never created here: without a listener there
// is no queue, and a full one drops the command rather than wait. Another
// user's queue, or one that others may read, is no listener of ours.
BroadcastResult sendBroadcast(uint32_t wParam, uint32_t lParam) {
  const PosixNames& names = posixNames();
  if (names.refused) return BroadcastResult::failed;
  mqd_t queue = mq_open(names.queue, O_WRONLY | O_NONBLOCK);
  if (queue == static_cast<mqd_t>(-1))
    return errno == ENOENT || errno == EACCES ? BroadcastResult::noListener
                                              : BroadcastResult::failed;
  if (!queueOfUserAlone(queue)) {
    mq_close(queue);
    return BroadcastResult::noListener;
  }
  char message[kBroadcastMessageSize];
  for (int i = 0; i < 4; ++i) {
    message[i] = static_cast<char>(wParam >> (8 * i));
    message[4 + i] = static_cast<char>(lParam >> (8 * i));
  }
  int sent = mq_send(queue, message, sizeof message, 0);
  int error = errno;
  mq_close(queue);
  if (sent == 0) return BroadcastResult::sent;
  return error == EAGAIN ? BroadcastResult::queueFull : BroadcastResult::failed;
}

}  // namespace irsdk::platform
