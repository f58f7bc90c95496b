// getStatus, start and stop: attaching, reporting and detaching.
#include "../telemetry/data_wait.h"
#include "../telemetry/layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "status_messages.h"
#include "string_property.h"

namespace irsdk {

namespace {
constexpr std::string_view kStopped = "Stopped.";
}  // namespace

// Calls ensureMapped just as start does, so a status query needs no earlier start and can itself
// attach, even after a stop.
Napi::Value getStatus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  // Not held means either a nested call on this thread, with its Error pending, or an environment
  // that is stopping.
  if (!lock.held()) return Napi::Value();

  bool available = ensureMapped();
  // The && keeps isConnected from reading the view when there is no mapping.
  bool connected = available && isConnected(telemetryMapping.view);
  result.Set("available", Napi::Boolean::New(env, available));
  result.Set("connected", Napi::Boolean::New(env, connected));
  if (!connected)
    setString(env, result, "message",
              available ? kNotConnected : kNotAvailable);
  return result;
}

// Success means only that the block is mapped; getStatus may still report connected as false.
Napi::Value start(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  bool success = ensureMapped();
  result.Set("success", Napi::Boolean::New(env, success));
  if (!success) setString(env, result, "message", kNotAvailable);
  return result;
}

Napi::Value stop(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  // The mapping is shared by every environment, so this detaches them all until some operation
  // calls ensureMapped again.
  releaseMapping();
  endWaits();  // every waitForData of the process returns false
  result.Set("success", Napi::Boolean::New(env, true));
  setString(env, result, "message", kStopped);
  return result;
}

}  // namespace irsdk
