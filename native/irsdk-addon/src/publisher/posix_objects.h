// What the POSIX stand-in's objects share: the names of this process, and
// how another user who holds one of them is named in a failure.
#pragma once

#include <sys/types.h>

#include <string>

#include "../telemetry/posix_names.h"
#include "shared_block.h"

namespace irsdk::publisher {

// This process's names; null, with `failure` set, when the suffix in the
// environment is refused.
const platform::PosixNames* usableNames(Failure& failure);

// "nobody (uid 65534)", or "uid 65534" for a user without an entry.
std::string userOf(uid_t uid);

}  // namespace irsdk::publisher
