// The POSIX stand-in's data-valid event: a shared-memory object of 4 bytes,
// the counter at offset 0, mapped writable here and read-only by readers.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif

#include "data_event.h"
#include "posix_objects.h"

namespace irsdk::publisher {

namespace {

constexpr size_t kEventSize = sizeof(uint32_t);

// O_EXCL turns an object already at the name into EEXIST, the case createEvent decides on, instead
// of opening it.
int createObject() {
  return platform::openNamedObject(names().event, O_RDWR | O_CREAT | O_EXCL,
                                   0600);
}

}  // namespace

bool createEvent(bool replace, EventReset reset, const Ownership& owner,
                 DataEvent& event, Failure& failure) {
  int descriptor = createObject();
  if (descriptor < 0 && errno == EEXIST) {
    if (!owner.leftBehind && !replace) {
      failure = unknownOwner("data-valid event", names().event);
      return false;
    }
    // Unlinking takes away only the name. A process that has the old object mapped keeps it and
    // sees nothing of the new counter.
    shm_unlink(names().event);
    descriptor = createObject();
  }
  if (descriptor < 0) {
    failure = systemFailure("shm_open");
    return false;
  }
  void* counter = MAP_FAILED;
  if (allocate(descriptor, kEventSize, failure)) {
    counter = mmap(nullptr, kEventSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                   descriptor, 0);
    if (counter == MAP_FAILED) failure = systemFailure("mmap");
  }
  close(descriptor);  // the mapping keeps the object
  // A failed allocate and a failed mmap both end here, with failure already filled in. The name
  // goes too, or the next create would meet a half-made object.
  if (counter == MAP_FAILED) {
    shm_unlink(names().event);
    return false;
  }
  event = {counter, reset};
  return true;
}

void signalEvent(const DataEvent& event) {
  auto* counter = static_cast<uint32_t*>(event.handle);
  // Raised before the wake, so that a waiter comparing the value finds it changed. It wraps from
  // 4294967295 to 0: only a difference has meaning, not the order.
  __atomic_fetch_add(counter, 1, __ATOMIC_SEQ_CST);
#if defined(__linux__)
  syscall(SYS_futex, counter, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
#endif
}

void removeEvent(DataEvent& event) {
  munmap(event.handle, kEventSize);
  shm_unlink(names().event);
  event = {};
}

}  // namespace irsdk::publisher
