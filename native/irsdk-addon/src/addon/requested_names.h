// Variable names passed in from JavaScript (getTelemetry's and select's
// argument), copied out as UTF-8 before the lock is taken.
#pragma once

#include <napi.h>

#include <cstddef>
#include <vector>

#include "../telemetry/layout.h"

namespace irsdk {

// A requested name as UTF-8, zero-padded to the name field's width. Room
// for more than a name field holds, so a longer name shows as too long
// instead of being cut to a prefix.
struct RequestedName {
  char bytes[kNameWidth + 8];
  size_t length;
};

struct NameList {
  static constexpr size_t kOnStack = 64;
  RequestedName onStack[kOnStack];
  std::vector<RequestedName> more;
  size_t count = 0;
  RequestedName& operator[](size_t i) {
    return i < kOnStack ? onStack[i] : more[i - kOnStack];
  }
  const RequestedName& operator[](size_t i) const {
    return i < kOnStack ? onStack[i] : more[i - kOnStack];
  }
};

// Reads `argument`, which must be an array of strings, into `names`. Its
// getters are JavaScript and may call back into the module, so this runs
// before the lock is taken. False, with an exception pending, when it is not
// an array of strings (a TypeError that says `message`). With `kept`, each
// name is also stored at its index of that array, so that the caller has
// the very strings that were read, whatever the argument's getters give
// afterwards.
bool readNames(Napi::Env env, Napi::Value argument, const char* message,
               NameList& names, napi_value kept = nullptr);

}  // namespace irsdk
