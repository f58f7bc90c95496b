// waitForData(timeoutMs): blocks the calling thread until the simulator has
// a tick this environment has not seen, or the time runs out. The wait
// itself is the telemetry layer's (data_wait.h); here are the argument, the
// environment's last tick and the lock as a JavaScript thread takes it.
#include <new>
#include <optional>

#include "../telemetry/data_wait.h"
#include "operation_lock.h"
#include "operations.h"

namespace irsdk {

namespace {

// The longest wait a caller may ask for, that of setTimeout.
constexpr double kLongestTimeoutMs = 2147483647;

struct JavaScriptCaller {
  Napi::Env env;
  std::optional<OperationLock> lock;
};

bool lockFor(void* context) {
  auto* caller = static_cast<JavaScriptCaller*>(context);
  caller->lock.emplace(caller->env);
  if (caller->lock->held()) return true;
  caller->lock.reset();  // re-entered (an Error is pending) or stopping
  return false;
}

void unlockFor(void* context) {
  static_cast<JavaScriptCaller*>(context)->lock.reset();
}

bool endedFor(void* context) {
  return environmentStopping(static_cast<JavaScriptCaller*>(context)->env);
}

Napi::Value waitForData(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsNumber()) {
    Napi::TypeError::New(
        env, "waitForData: timeoutMs must be a number of milliseconds")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  double timeoutMs = info[0].As<Napi::Number>().DoubleValue();
  if (!(timeoutMs >= 0 && timeoutMs <= kLongestTimeoutMs)) {
    Napi::RangeError::New(env,
                          "waitForData: timeoutMs must be from 0 to 2147483647")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  auto* seen = static_cast<SeenTick*>(info.Data());
  JavaScriptCaller caller{env, std::nullopt};
  bool found = waitForNewTick(
      *seen, timeoutMs,
      {lockFor, unlockFor, endedFor, &caller, kEnvironmentCheckMs});
  if (env.IsExceptionPending()) return Napi::Value();
  return Napi::Boolean::New(env, found);
}

void deleteSeenTick(napi_env, void* data, void*) {
  delete static_cast<SeenTick*>(data);
}

}  // namespace

// Each environment's function carries the tick that environment saw last,
// freed with the function.
Napi::Value exportWaitForData(Napi::Env env) {
  auto* seen = new (std::nothrow) SeenTick;
  if (seen == nullptr) return Napi::Value();
  Napi::Function function =
      Napi::Function::New(env, waitForData, "waitForData", seen);
  if (function.IsEmpty() ||
      napi_add_finalizer(env, function, seen, deleteSeenTick, nullptr,
                         nullptr) != napi_ok) {
    delete seen;
    return Napi::Value();
  }
  return function;
}

}  // namespace irsdk
