// POSIX stand-in for the simulator's named objects: the file mapping is a
// shared-memory object, the data-valid event a named semaphore, and the
// command broadcast a message queue that only a listener creates.
#include <errno.h>
#include <fcntl.h>
#include <mqueue.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform.h"

namespace irsdk::platform {

namespace {

// Both kinds of object hide behind one opaque handle, as on Windows.
struct PosixHandle {
  int descriptor = -1;
  sem_t* semaphore = nullptr;
};

}  // namespace

Handle openEvent() {
  sem_t* semaphore = sem_open(kPosixEventName, 0);
  if (semaphore == SEM_FAILED) return nullptr;
  auto* handle = new (std::nothrow) PosixHandle{-1, semaphore};
  if (handle == nullptr) sem_close(semaphore);
  return handle;
}

Handle openFileMapping() {
  int descriptor = shm_open(kPosixMappingName, O_RDONLY, 0);
  if (descriptor < 0) return nullptr;
  auto* handle = new (std::nothrow) PosixHandle{descriptor, nullptr};
  if (handle == nullptr) close(descriptor);
  return handle;
}

BlockView mapViewOfFile(Handle mapping) {
  auto* handle = static_cast<PosixHandle*>(mapping);
  struct stat status;
  if (handle == nullptr || fstat(handle->descriptor, &status) != 0 ||
      status.st_size <= 0)
    return {};
  size_t size = static_cast<size_t>(status.st_size);
  void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED, handle->descriptor, 0);
  if (base == MAP_FAILED) return {};
  return {static_cast<const unsigned char*>(base), size};
}

void unmapViewOfFile(const BlockView& view) {
  munmap(const_cast<unsigned char*>(view.base), view.size);
}

void closeHandle(Handle handle) {
  auto* posixHandle = static_cast<PosixHandle*>(handle);
  if (posixHandle->semaphore != nullptr)
    sem_close(posixHandle->semaphore);
  else
    close(posixHandle->descriptor);
  delete posixHandle;
}

// Opened for each command and never created here: without a listener there
// is no queue, and a full one drops the command rather than wait.
BroadcastResult sendBroadcast(uint32_t wParam, uint32_t lParam) {
  mqd_t queue = mq_open(kPosixBroadcastQueueName, O_WRONLY | O_NONBLOCK);
  if (queue == static_cast<mqd_t>(-1))
    return errno == ENOENT ? BroadcastResult::noListener
                           : BroadcastResult::failed;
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
