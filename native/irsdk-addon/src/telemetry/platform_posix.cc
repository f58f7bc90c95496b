// POSIX stand-in for the simulator's named objects: the file mapping is a
// shared-memory object, the data-valid event a named semaphore.
#include <fcntl.h>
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

}  // namespace irsdk::platform
