// The POSIX stand-in's block, a shared-memory object, and the owner file
// whose lock tells a live publisher from one that died and left its
// objects behind (the event is data_event_posix.cc's).
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "posix_objects.h"
#include "shared_block.h"

namespace irsdk::publisher {

namespace {

using platform::openNamedObject;

#if defined(__linux__)
// Free space where the objects live, so that a block too large for the
// tmpfs fails here with a clear error instead of later with SIGBUS.
bool roomFor(size_t size, Failure& failure) {
  struct statvfs space;
  if (statvfs("/dev/shm", &space) != 0) return true;  // nothing to go by
  unsigned long long free =
      static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
  if (free >= size) return true;
  failure = {kNoSpace, "not enough free shared memory for a block of " +
                           std::to_string(size) + " bytes (" +
                           std::to_string(free) + " free in /dev/shm)"};
  return false;
}
#else
bool roomFor(size_t, Failure&) { return true; }
#endif

int descriptorOf(const SharedBlock& block) {
  return static_cast<int>(reinterpret_cast<intptr_t>(block.handle));
}

bool mapDescriptor(int descriptor, size_t size, SharedBlock& block,
                   Failure& failure) {
  void* base =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (base == MAP_FAILED) {
    failure = systemFailure("mmap");
    return false;
  }
  block.base = static_cast<unsigned char*>(base);
  return true;
}

// A new object at the free name, allocated in full and mapped.
bool createObject(size_t size, SharedBlock& block, Failure& failure) {
  int descriptor =
      openNamedObject(names().mapping, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) {
    failure = errno == EEXIST ? unknownOwner("telemetry block", names().mapping)
                              : systemFailure("shm_open");
    return false;
  }
  if (roomFor(size, failure) && allocate(descriptor, size, failure) &&
      (size == 0 || mapDescriptor(descriptor, size, block, failure))) {
    block.size = size;
    block.handle = reinterpret_cast<void*>(static_cast<intptr_t>(descriptor));
    return true;
  }
  close(descriptor);
  shm_unlink(names().mapping);
  return false;
}

}  // namespace

#if defined(__linux__)
namespace {

bool ownedByUsAlone(int descriptor, struct stat& status) {
  return fstat(descriptor, &status) == 0 && platform::ownedByUserAlone(status);
}

// Whether the owner file we locked is still the one at the name: its owner
// may have removed it between our open and our lock.
bool stillAtName(const struct stat& locked) {
  int descriptor = openNamedObject(names().owner, O_RDONLY);
  if (descriptor < 0) return false;
  struct stat now;
  bool same = fstat(descriptor, &now) == 0 && now.st_dev == locked.st_dev &&
              now.st_ino == locked.st_ino;
  close(descriptor);  // flock belongs to the other descriptor: it stays
  return same;
}

std::string ownerProcess(int descriptor) {
  char text[24] = {};
  ssize_t length = pread(descriptor, text, sizeof(text) - 1, 0);
  long pid = length > 0 ? strtol(text, nullptr, 10) : 0;
  return pid > 0 ? "process " + std::to_string(pid) : "another process";
}

}  // namespace

bool takeOwnership(Ownership& owner, Failure& failure) {
  if (usableNames(failure) == nullptr) return false;
  const char* ownerName = names().owner;
  // A few rounds at most: each retry means an owner left meanwhile.
  for (int round = 0; round < 8; ++round) {
    bool created = false;
    int descriptor = openNamedObject(ownerName, O_RDWR);
    if (descriptor < 0 && errno == ENOENT) {
      descriptor = openNamedObject(ownerName, O_RDWR | O_CREAT | O_EXCL, 0600);
      if (descriptor < 0 && errno == EEXIST) continue;
      created = descriptor >= 0;
    }
    if (descriptor < 0) {
      failure = systemFailure("opening the owner file");
      return false;
    }
    struct stat status;
    if (!ownedByUsAlone(descriptor, status)) {
      close(descriptor);
      failure = {kExists, std::string("the owner file ") + ownerName +
                              " is not a file of this user's alone"};
      return false;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      failure = errno == EWOULDBLOCK
                    ? Failure{kInUse, "the telemetry block is in use by " +
                                          ownerProcess(descriptor)}
                    : systemFailure("locking the owner file");
      close(descriptor);
      return false;
    }
    if (!stillAtName(status)) {
      close(descriptor);
      continue;
    }
    char pid[24];
    int length =
        snprintf(pid, sizeof(pid), "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(descriptor, 0) != 0 ||
        pwrite(descriptor, pid, length, 0) != length) {
      failure = systemFailure("writing the owner file");
      close(descriptor);
      return false;
    }
    owner = {true, !created, descriptor};
    return true;
  }
  failure = {kInUse, "the telemetry block changes hands too fast to claim"};
  return false;
}

#else
// Shared-memory objects elsewhere take no file locks: the owner cannot be
// told, and objects left at the names are replaced only with `replace`.
bool takeOwnership(Ownership& owner, Failure& failure) {
  if (usableNames(failure) == nullptr) return false;
  owner = {true, false, -1};
  return true;
}
#endif

void releaseOwnership(Ownership& owner) {
  if (owner.lock >= 0) {
    // Removed while still locked, so no one can claim the old file.
    shm_unlink(names().owner);
    close(owner.lock);
  }
  owner = {};
}

bool createSharedBlock(size_t size, bool replace, const Ownership& owner,
                       SharedBlock& block, Failure& failure) {
  if (createObject(size, block, failure)) return true;
  // What a dead owner left, or with `replace` whatever is there, goes.
  if (failure.code != kExists || !(owner.leftBehind || replace)) return false;
  shm_unlink(names().mapping);
  return createObject(size, block, failure);
}

// Never truncates in place: a reader's view of a truncated object faults
// past the new end. As with the simulator's Windows objects, the name moves
// to a new object instead, and a reader attached to the old one keeps it,
// unchanged, until it lets go.
bool resizeSharedBlock(SharedBlock& block, size_t size, Failure& failure) {
  SharedBlock replacement;
  shm_unlink(names().mapping);
  if (!createObject(size, replacement, failure)) return false;
  size_t kept = size < block.size ? size : block.size;
  if (kept > 0) std::memcpy(replacement.base, block.base, kept);
  if (block.base != nullptr) munmap(block.base, block.size);
  close(descriptorOf(block));
  block = replacement;
  return true;
}

void removeSharedBlock(SharedBlock& block) {
  if (block.base != nullptr) munmap(block.base, block.size);
  close(descriptorOf(block));
  shm_unlink(names().mapping);
  block = {};
}

bool objectNames(ObjectNames& objects, Failure& failure) {
  const platform::PosixNames* usable = usableNames(failure);
  if (usable == nullptr) return false;
  objects = {usable->mapping, usable->event, usable->queue, usable->owner};
  return true;
}

void removeObjectsAtOwnNames() {
  if (!names().suffixed) return;
  shm_unlink(names().mapping);
  shm_unlink(names().event);
  shm_unlink(names().owner);
}

}  // namespace irsdk::publisher
