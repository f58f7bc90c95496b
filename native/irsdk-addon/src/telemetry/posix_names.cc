#include "posix_names.h"

#include <cstdio>
#include <cstdlib>

namespace irsdk::platform {

namespace {

// The simulator's names without their "Local\" prefix, after the "/" that
// POSIX names begin with.
constexpr const char kMappingBase[] = "/IRSDKMemMapFileName";
constexpr const char kEventBase[] = "/IRSDKDataValidEvent";
constexpr const char kQueueBase[] = "/IRSDKBroadcastMsg";
// The owner file is the block's name with this after it.
constexpr const char kOwnerEnding[] = ".owner";

bool suffixCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

template <size_t Size>
void writeName(char (&name)[Size], const char* base, const char* separator,
               const char* suffix, const char* ending = "") {
  snprintf(name, Size, "%s%s%s%s", base, separator, suffix, ending);
}

}  // namespace

bool acceptableNameSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > kMaxNameSuffixLength ||
      suffix == "owner")
    return false;
  for (char c : suffix)
    if (!suffixCharacter(c)) return false;
  return true;
}

PosixNames posixNamesFor(const char* suffix) {
  PosixNames names;
  bool given = suffix != nullptr && suffix[0] != '\0';
  if (given && !acceptableNameSuffix(suffix)) {
    names.refused = true;
    return names;
  }
  names.suffixed = given;
  const char* separator = given ? "." : "";
  if (!given) suffix = "";
  writeName(names.mapping, kMappingBase, separator, suffix);
  writeName(names.event, kEventBase, separator, suffix);
  writeName(names.queue, kQueueBase, separator, suffix);
  writeName(names.owner, kMappingBase, separator, suffix, kOwnerEnding);
  return names;
}

// Read once: a process keeps its names for good, so that a change of the
// environment (or a worker's own copy of it) never moves it to other
// objects while it holds some.
const PosixNames& posixNames() {
  static const PosixNames names = posixNamesFor(getenv(kNameSuffixVariable));
  return names;
}

}  // namespace irsdk::platform
