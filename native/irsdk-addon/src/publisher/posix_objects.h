// What the POSIX stand-in's objects share: the names of this process, how
// they are made whole, and how a failure names what went wrong. Which
// object at a name is taken is the reader's rule too
// (../telemetry/posix_named_object.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "../telemetry/posix_named_object.h"
#include "../telemetry/posix_names.h"
#include "shared_block.h"

namespace irsdk::publisher {

// This process's names; null, with `failure` set, when the suffix in the
// environment is refused.
const platform::PosixNames* usableNames(Failure& failure);

// This process's names once takeOwnership has accepted them.
inline const platform::PosixNames& names() { return platform::posixNames(); }

// "nobody (uid 65534)", or "uid 65534" for a user without an entry.
std::string userOf(uid_t uid);

// kFailed with `what` and errno's text.
Failure systemFailure(const char* what);

// kExists for an object at `name` that no running publisher owns.
Failure unknownOwner(const char* what, const char* name);

// Makes every one of the `size` bytes of a new object real now, or fails
// now (kNoSpace when the memory is short): a hole would be backed only when
// touched, and on a full tmpfs not at all (SIGBUS).
bool allocate(int descriptor, size_t size, Failure& failure);

}  // namespace irsdk::publisher
