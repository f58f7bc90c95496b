/*
 * Turns failure codes and messages into pending JavaScript exceptions, and the code table into an
 * object.
 */
#include "publisher_errors.h"

namespace irsdk::publisher {

Napi::Value fail(Napi::Env env, const char* call, const char* code,
                 const std::string& message) {
  Napi::Error error = Napi::Error::New(env, std::string(call) + ": " + message);
  error.Set("code", Napi::String::New(env, code));
  // This only leaves the exception pending: C++ runs on, so callers must return at once.
  error.ThrowAsJavaScriptException();
  return Napi::Value();
}

Napi::Value fail(Napi::Env env, const char* call, const Failure& failure) {
  return fail(env, call, failure.code, failure.message);
}

Napi::Object errorCodes(Napi::Env env) {
  Napi::Object codes = Napi::Object::New(env);
  // A repeated key would silently overwrite the earlier entry.
  for (const ErrorCode& entry : kErrorCodes) codes.Set(entry.key, entry.code);
  return codes;
}

}  // namespace irsdk::publisher
