// POSIX stand-in for the simulator's named objects: the file mapping is a
// shared-memory object, the data-valid event a named semaphore, and the
// command broadcast a message queue that only a listener creates.
//
// Every local user may create names in the shared-memory namespace, so the
// name may hold anything: a FIFO (opening it would block, inside the
// module's lock), a link, another user's object (which that user can
// truncate under our view: SIGBUS), or a sparse object whose holes a full
// tmpfs cannot back (SIGBUS on a read). Only a whole regular object that
// the reading user owns and no one else may write is taken for the block.
// The same goes for the queues' namespace: a queue that another user made
// first would read our commands, so only a queue of the sender's own that
// no one else may read or write takes them.
#include <errno.h>
#include <fcntl.h>
#include <mqueue.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "platform.h"
#include "posix_names.h"

namespace irsdk::platform {

namespace {

// Both kinds of object hide behind one opaque handle, as on Windows.
struct PosixHandle {
  int descriptor = -1;
  sem_t* semaphore = nullptr;
};

#if defined(__linux__)
// glibc's shm_open is open() on /dev/shm/NAME with O_NOFOLLOW and
// O_CLOEXEC; opening the path directly adds O_NONBLOCK, which shm_open
// cannot take, so a FIFO at the name opens at once instead of waiting for a
// writer. O_NOCTTY keeps a terminal device from becoming ours.
int openMappingObject(const char* name) {
  char path[sizeof("/dev/shm") + kMaxPosixNameSize];
  snprintf(path, sizeof(path), "/dev/shm%s", name);
  return open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
#else
// Elsewhere the namespace holds shared-memory objects only (no FIFOs, no
// links), and shm_open is the only way in.
int openMappingObject(const char* name) { return shm_open(name, O_RDONLY, 0); }
#endif

#if defined(__linux__)
bool regularFile(const struct stat& status) { return S_ISREG(status.st_mode); }

// A publisher of this block writes every byte; an object with fewer bytes
// allocated than its length has holes, which a full tmpfs cannot back.
bool fullyAllocated(const struct stat& status) {
  return static_cast<unsigned long long>(status.st_blocks) * 512 >=
         static_cast<unsigned long long>(status.st_size);
}
#else
// Shared-memory objects elsewhere are no files: they report no file type
// and no allocated blocks, and their memory is not a tmpfs's.
bool regularFile(const struct stat&) { return true; }
bool fullyAllocated(const struct stat&) { return true; }
#endif

bool ownedByReaderAlone(const struct stat& status) {
  return regularFile(status) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

#if defined(__linux__)
// On Linux a queue descriptor is a file descriptor of the queue's inode,
// which holds its owner and mode. Checked on the open queue, so nothing can
// be swapped in between.
bool queueOfSenderAlone(mqd_t queue) {
  struct stat status;
  return fstat(queue, &status) == 0 && status.st_uid == geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
#else
// Elsewhere a queue descriptor is no file descriptor and its owner cannot
// be read from it.
bool queueOfSenderAlone(mqd_t) { return true; }
#endif

}  // namespace

Handle openEvent() {
  const PosixNames& names = posixNames();
  if (names.refused) return nullptr;
  sem_t* semaphore = sem_open(names.event, 0);
  if (semaphore == SEM_FAILED) return nullptr;
  auto* handle = new (std::nothrow) PosixHandle{-1, semaphore};
  if (handle == nullptr) sem_close(semaphore);
  return handle;
}

Handle openFileMapping() {
  const PosixNames& names = posixNames();
  if (names.refused) return nullptr;
  int descriptor = openMappingObject(names.mapping);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !ownedByReaderAlone(status)) {
    close(descriptor);
    return nullptr;
  }
  auto* handle = new (std::nothrow) PosixHandle{descriptor, nullptr};
  if (handle == nullptr) close(descriptor);
  return handle;
}

BlockView mapViewOfFile(Handle mapping) {
  auto* handle = static_cast<PosixHandle*>(mapping);
  struct stat status;
  if (handle == nullptr || fstat(handle->descriptor, &status) != 0 ||
      status.st_size <= 0 || !fullyAllocated(status))
    return {};
  size_t size = static_cast<size_t>(status.st_size);
  void* base =
      mmap(nullptr, size, PROT_READ, MAP_SHARED, handle->descriptor, 0);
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
// is no queue, and a full one drops the command rather than wait. Another
// user's queue, or one that others may read, is no listener of ours.
BroadcastResult sendBroadcast(uint32_t wParam, uint32_t lParam) {
  const PosixNames& names = posixNames();
  if (names.refused) return BroadcastResult::failed;
  mqd_t queue = mq_open(names.queue, O_WRONLY | O_NONBLOCK);
  if (queue == static_cast<mqd_t>(-1))
    return errno == ENOENT || errno == EACCES ? BroadcastResult::noListener
                                              : BroadcastResult::failed;
  if (!queueOfSenderAlone(queue)) {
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
