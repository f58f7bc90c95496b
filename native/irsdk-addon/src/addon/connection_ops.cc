// getStatus, start and stop: attaching, reporting and detaching.
#include "../telemetry/layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "status_messages.h"

namespace irsdk {

namespace {
constexpr char kStopped[] = "Stopped.";
}  // namespace

Napi::Value getStatus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  bool available = ensureMapped();
  bool connected = available && isConnected(telemetryMapping.view);
  result.Set("available", Napi::Boolean::New(env, available));
  result.Set("connected", Napi::Boolean::New(env, connected));
  if (!connected)
    result.Set("message", Napi::String::New(
                              env, available ? kNotConnected : kNotAvailable));
  return result;
}

Napi::Value start(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  bool success = ensureMapped();
  result.Set("success", Napi::Boolean::New(env, success));
  if (!success) result.Set("message", Napi::String::New(env, kNotAvailable));
  return result;
}

Napi::Value stop(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  releaseMapping();
  result.Set("success", Napi::Boolean::New(env, true));
  result.Set("message", Napi::String::New(env, kStopped));
  return result;
}

}  // namespace irsdk
