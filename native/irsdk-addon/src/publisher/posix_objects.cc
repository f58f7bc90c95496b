#include "posix_objects.h"

#include <pwd.h>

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
  if (getpwuid_r(uid, &entry, text, sizeof text, &found) != 0 ||
      found == nullptr || found->pw_name == nullptr)
    return number;
  return std::string(found->pw_name) + " (" + number + ")";
}

}  // namespace irsdk::publisher
