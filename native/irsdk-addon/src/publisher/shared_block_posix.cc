#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <string.h>

#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../telemetry/platform.h"
#include "shared_block.h"

namespace irsdk::publisher {

using platform::kPosixEventName;
using platform::kPosixMappingName;

static std::string reason(const char* what) {
  return std::string(what) + ": " + strerror(errno);
}

static bool mapDescriptor(int descriptor, size_t size, SharedBlock& block,
                          std::string& error) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED,
                    descriptor, 0);
  if (base == MAP_FAILED) {
    error = reason("mmap");
    return false;
  }
  block.base = static_cast<unsigned char*>(base);
  block.size = size;
  return true;
}

bool createSharedBlock(size_t size, bool replace, SharedBlock& block,
                       std::string& error) {
  if (replace) shm_unlink(kPosixMappingName);
  int descriptor =
      shm_open(kPosixMappingName, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) {
    error = errno == EEXIST
                ? std::string("a telemetry block already exists (")
                      + kPosixMappingName + ")"
                : reason("shm_open");
    return false;
  }
  if (ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
    error = reason("ftruncate");
  } else if (size == 0 || mapDescriptor(descriptor, size, block, error)) {
    block.size = size;
    block.handle = reinterpret_cast<void*>(static_cast<intptr_t>(descriptor));
    return true;
  }
  close(descriptor);
  shm_unlink(kPosixMappingName);
  return false;
}

// Never truncates in place: a reader's view of a truncated object faults
// past the new end. As with the simulator's Windows objects, the name moves
// to a new object instead, and a reader attached to the old one keeps it,
// unchanged, until it lets go.
bool resizeSharedBlock(SharedBlock& block, size_t size, std::string& error) {
  SharedBlock replacement;
  shm_unlink(kPosixMappingName);
  if (!createSharedBlock(size, false, replacement, error)) return false;
  size_t kept = size < block.size ? size : block.size;
  if (kept > 0) std::memcpy(replacement.base, block.base, kept);
  if (block.base != nullptr) munmap(block.base, block.size);
  close(static_cast<int>(reinterpret_cast<intptr_t>(block.handle)));
  block = replacement;
  return true;
}

void removeSharedBlock(SharedBlock& block) {
  if (block.base != nullptr) munmap(block.base, block.size);
  close(static_cast<int>(reinterpret_cast<intptr_t>(block.handle)));
  shm_unlink(kPosixMappingName);
  block = {};
}

bool createEvent(bool replace, void*& handle, std::string& error) {
  if (replace) sem_unlink(kPosixEventName);
  sem_t* semaphore = sem_open(kPosixEventName, O_CREAT | O_EXCL, 0600, 0);
  if (semaphore == SEM_FAILED) {
    error = errno == EEXIST ? std::string("the data-valid event already exists")
                            : reason("sem_open");
    return false;
  }
  handle = semaphore;
  return true;
}

void removeEvent(void*& handle) {
  sem_close(static_cast<sem_t*>(handle));
  sem_unlink(kPosixEventName);
  handle = nullptr;
}

}  // namespace irsdk::publisher
