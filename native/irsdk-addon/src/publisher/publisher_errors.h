// How the publisher add-on throws: every error carries one of the codes of
// kErrorCodes as its `code`, and a message that begins with the call's name.
// The table is exported as `errorCodes`, which a test compares with
// PUBLISH_ERRORS in lib/sim/publisher.js.
#pragma once

#include <napi.h>

#include <string>

#include "shared_block.h"

namespace irsdk::publisher {

struct ErrorCode {
  const char* key;  // PUBLISH_ERRORS's name for it
  const char* code;
};
constexpr ErrorCode kErrorCodes[] = {
    {"inUse", kInUse},     {"exists", kExists}, {"foreign", kForeign},
    {"noSpace", kNoSpace}, {"failed", kFailed}, {"usage", kUsage},
};

// Throws an Error with `code` and the message "call: message"; returns the
// empty value for the function to return.
Napi::Value fail(Napi::Env env, const char* call, const char* code,
                 const std::string& message);
Napi::Value fail(Napi::Env env, const char* call, const Failure& failure);

// A wrong call: kUsage.
inline Napi::Value failUsage(Napi::Env env, const char* call,
                             const std::string& message) {
  return fail(env, call, kUsage, message);
}

// kErrorCodes as an object, key to code.
Napi::Object errorCodes(Napi::Env env);

}  // namespace irsdk::publisher
