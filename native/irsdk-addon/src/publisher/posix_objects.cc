/*
 * Fills in the failures that the publisher's POSIX objects report and gives new objects their
 * memory. The functions keep no state of their own, and those that take a Failure write it only
 * when they return null or false. System errors are read from errno, so systemFailure has to run
 * before another call can change it.
 */
#include "posix_objects.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <string.h>
#include <unistd.h>

namespace irsdk::publisher {

const platform::PosixNames* usableNames(Failure& failure) {
  const platform::PosixNames& names = platform::posixNames();
  if (!names.refused) return &names;
  failure = {kFailed, std::string(platform::kNameSuffixVariable) +
                          " must be 1 to " +
                          std::to_string(platform::kMaxNameSuffixLength) +
                          " letters, digits, '-' or '_' (and not \"owner\")"};
  return nullptr;
}

std::string userOf(uid_t uid) {
  std::string number = "uid " + std::to_string(uid);
  struct passwd entry;
  struct passwd* found = nullptr;
  char text[1024];
  // A user without an entry gives 0 with found null, and an entry too long for the buffer gives an
  // error; both fall back to the number.
  if (getpwuid_r(uid, &entry, text, sizeof text, &found) != 0 ||
      found == nullptr || found->pw_name == nullptr)
    return number;
  return std::string(found->pw_name) + " (" + number + ")";
}

Failure systemFailure(const char* what) {
  return {kFailed, std::string(what) + ": " + strerror(errno)};
}

Failure unknownOwner(const char* what, const char* name) {
  return {kExists, std::string("a ") + what + " already exists (" + name +
                       ") and no running publisher owns it"};
}

#if defined(__linux__)
bool allocate(int descriptor, size_t size, Failure& failure) {
  // posix_fallocate refuses a length of 0 with EINVAL, and an empty object needs no memory.
  if (size == 0) return true;
  int result = posix_fallocate(descriptor, 0, static_cast<off_t>(size));
  if (result == 0) return true;
  // posix_fallocate returns its error and leaves errno alone, but systemFailure reads errno.
  errno = result;
  failure =
      result == ENOSPC
          ? Failure{kNoSpace, "not enough free shared memory for a block of " +
                                  std::to_string(size) + " bytes"}
          : systemFailure("posix_fallocate");
  return false;
}
#else
// Shared-memory objects elsewhere are no tmpfs files: their length is all
// there is to set.
bool allocate(int descriptor, size_t size, Failure& failure) {
  if (ftruncate(descriptor, static_cast<off_t>(size)) == 0) return true;
  failure = systemFailure("ftruncate");
  return false;
}
#endif

}  // namespace irsdk::publisher
