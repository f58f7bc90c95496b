/*
 * Opens objects by name but judges them by fstat on the open descriptor, so replacing the name
 * afterwards cannot change which object was checked. usableObject combines the owner, allocation
 * and length tests; queues have a test of their own.
 */
#include "posix_named_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "posix_names.h"

namespace irsdk::platform {

#if defined(__linux__)
int openNamedObject(const char* name, int flags, mode_t mode) {
  char path[sizeof("/dev/shm") + kMaxPosixNameSize];
  snprintf(path, sizeof(path), "/dev/shm%s", name);
  return open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
              mode);
}

bool ownedByUserAlone(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// st_blocks counts 512-byte units whatever the page size: a 10000-byte object with 8 blocks has
// only 4096 bytes backed and is refused.
bool fullyAllocated(const struct stat& status) {
  return static_cast<unsigned long long>(status.st_blocks) * 512 >=
         static_cast<unsigned long long>(status.st_size);
}

bool queueOfUserAlone(int queueDescriptor) {
  struct stat status;
  return fstat(queueDescriptor, &status) == 0 && status.st_uid == geteuid() &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
#else
int openNamedObject(const char* name, int flags, mode_t mode) {
  return shm_open(name, flags, mode);
}

bool ownedByUserAlone(const struct stat& status) {
  return status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool fullyAllocated(const struct stat&) { return true; }

bool queueOfUserAlone(int) { return true; }
#endif

// The sign of st_size is tested before the cast, since a negative length would turn into a huge
// unsigned one and pass the minimum. On failure `size` keeps the caller's value.
bool usableObject(int descriptor, size_t minimumSize, size_t& size) {
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !ownedByUserAlone(status) ||
      !fullyAllocated(status) || status.st_size <= 0 ||
      static_cast<unsigned long long>(status.st_size) < minimumSize)
    return false;
  size = static_cast<size_t>(status.st_size);
  return true;
}

}  // namespace irsdk::platform
