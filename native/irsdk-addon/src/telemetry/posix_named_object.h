// The one check of the POSIX stand-in's named objects, shared by the reader
// and the publisher: how a name is opened, and which object at it is taken.
//
// Every local user may create names in the shared-memory namespace, so a
// name may hold anything: a FIFO (opening it would block), a link, another
// user's object (which that user can truncate under our view: SIGBUS), or a
// sparse object whose holes a full tmpfs cannot back (SIGBUS on a read).
// Only a whole regular object that this user owns and no one else may
// write is taken.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace irsdk::platform {

// Opens the shared-memory object `name` ("/IRSDKMemMapFileName"...). On
// Linux that is /dev/shm/NAME opened as a file with O_NOFOLLOW, O_NONBLOCK,
// O_NOCTTY and O_CLOEXEC added, so that a link is not followed, a FIFO
// opens at once instead of waiting for a writer and a terminal never
// becomes ours (glibc's shm_open cannot take O_NONBLOCK). Elsewhere the
// namespace holds shared-memory objects only, and shm_open is the only way
// in. A descriptor, or -1 with errno set.
int openNamedObject(const char* name, int flags, mode_t mode = 0);

// A regular object of this user's own that no group or other user may
// write. (Shared-memory objects outside Linux report no file type.)
bool ownedByUserAlone(const struct stat& status);

// Every byte of the object's length allocated: a publisher writes them
// all, and holes are what a full tmpfs cannot back. (Outside Linux the
// objects report no allocation and are no tmpfs's.)
bool fullyAllocated(const struct stat& status);

// The open object at `descriptor` passes both rules and holds at least
// `minimumSize` bytes (at least one byte in any case); `size` is its
// length.
bool usableObject(int descriptor, size_t minimumSize, size_t& size);

// A message queue of this user's own that no group or other user may read
// or write, checked on the open queue so that nothing can be swapped in
// between. On Linux a queue descriptor is a file descriptor of the queue's
// inode; elsewhere it tells no owner, and every queue passes.
bool queueOfUserAlone(int queueDescriptor);

}  // namespace irsdk::platform
