// The module's thrown errors: a TypeError for a wrong argument, and a
// RangeError whose `needed` says how large a caller's target must be.
#pragma once

#include <napi.h>

#include <string>

namespace irsdk {

inline Napi::Value throwTypeError(Napi::Env env, const char* message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return Napi::Value();
}

// "<who>: the target needs at least <needed> <unit>", with `needed` as a
// property, so that a caller can grow its target without parsing text.
inline Napi::Value throwTargetTooSmall(Napi::Env env, const char* who,
                                       double needed, const char* unit) {
  std::string message = std::string(who) + ": the target needs at least " +
                        std::to_string(static_cast<int64_t>(needed)) + " " +
                        unit;
  Napi::Error error = Napi::RangeError::New(env, message);
  error.Set("needed", Napi::Number::New(env, needed));
  error.ThrowAsJavaScriptException();
  return Napi::Value();
}

}  // namespace irsdk
