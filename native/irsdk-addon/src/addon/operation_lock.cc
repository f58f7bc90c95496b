#include "operation_lock.h"

#include <chrono>

#include "../telemetry/telemetry_mapping.h"

namespace irsdk {

namespace {

thread_local bool lockHeldByThisThread = false;

// How long a waiting thread sleeps on the lock between two looks at its
// environment.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

}  // namespace

// Once the environment stops, Node-API refuses every call that could run
// JavaScript with napi_pending_exception although no exception is pending;
// napi_has_property without arguments makes exactly that test and nothing
// more (otherwise it fails on its missing arguments).
bool environmentStopping(napi_env env) {
  if (napi_has_property(env, nullptr, nullptr, nullptr) !=
      napi_pending_exception)
    return false;
  bool pending = false;
  napi_is_exception_pending(env, &pending);
  return !pending;
}

namespace {

// Waits for mappingLock in slices. A thread that only blocked on it could
// never be stopped while another thread holds it: for one, a setter that
// calls process.exit() inside a call on the main thread leaves the lock
// held while Node joins the workers, and a worker blocked here would hang
// the exit for good. False when the environment stops first.
bool acquire(napi_env env) {
  std::timed_mutex& lock = telemetryMapping.mappingLock;
  if (lock.try_lock()) return true;
  while (!lock.try_lock_for(kWaitSlice))
    if (environmentStopping(env)) return false;
  return true;
}

}  // namespace

OperationLock::OperationLock(Napi::Env env) {
  if (lockHeldByThisThread) {
    Napi::Error::New(env,
                     "irsdk: a function of this module was called from inside "
                     "another of its calls on the same thread")
        .ThrowAsJavaScriptException();
    return;
  }
  if (!acquire(env)) return;  // nothing can be thrown or returned any more
  lockHeldByThisThread = true;
  held_ = true;
}

OperationLock::~OperationLock() {
  if (!held_) return;
  lockHeldByThisThread = false;
  telemetryMapping.mappingLock.unlock();
}

}  // namespace irsdk
