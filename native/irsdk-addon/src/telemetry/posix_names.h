// The names of the POSIX stand-in's objects, made in this one place for the
// reader and the publisher. IRSDK_POSIX_NAME_SUFFIX gives a process names of
// its own, "/IRSDKMemMapFileName.SUFFIX" and so on, so that a test run or a
// second stand-in neither reads nor disturbs the stand-in under the usual
// names. Windows never looks at it: there the names are the simulator's.
#pragma once

#include <cstddef>
#include <string_view>

namespace irsdk::platform {

constexpr const char kNameSuffixVariable[] = "IRSDK_POSIX_NAME_SUFFIX";
constexpr size_t kMaxNameSuffixLength = 32;

// Room for the longest name, the owner file's, with the longest suffix.
constexpr size_t kMaxPosixNameSize = sizeof("/IRSDKMemMapFileName") + 1 +
                                     kMaxNameSuffixLength + sizeof(".owner");

struct PosixNames {
  // The variable holds something other than a suffix. Every name is then
  // empty: falling back to the usual names would read or disturb the very
  // objects the suffix was set to keep apart from.
  bool refused = false;
  bool suffixed = false;                 // the names are this process's own
  char mapping[kMaxPosixNameSize] = {};  // the shared-memory object
  char event[kMaxPosixNameSize] = {};    // the data-valid event
  char queue[kMaxPosixNameSize] = {};    // the command queue
  char owner[kMaxPosixNameSize] = {};    // the publisher's owner file
};

// 1 to kMaxNameSuffixLength letters, digits, '-' and '_', and not "owner",
// which would make the block's name that of the usual owner file.
bool acceptableNameSuffix(std::string_view suffix);

// The names for `suffix`; null or empty gives the usual names.
PosixNames posixNamesFor(const char* suffix);

// This process's names, from the environment at the first call.
const PosixNames& posixNames();

}  // namespace irsdk::platform
