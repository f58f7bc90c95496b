#include "operation_lock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "../telemetry/telemetry_mapping.h"

namespace irsdk {

namespace {

// The thread that holds mappingLock; no thread while it is free. Only the
// holder writes it, so a thread that reads its own id here holds the lock.
// (A thread_local flag did the same through the runtime's TLS lookup, a
// call on every operation of a module loaded at run time.)
std::atomic<std::thread::id> lockHolder{};
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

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
  const std::thread::id self = std::this_thread::get_id();
  if (lockHolder.load(std::memory_order_relaxed) == self) {
    Napi::Error::New(env,
                     "irsdk: a function of this module was called from inside "
                     "another of its calls on the same thread")
        .ThrowAsJavaScriptException();
    return;
  }
  if (!acquire(env)) return;  // nothing can be thrown or returned any more
  lockHolder.store(self, std::memory_order_relaxed);
  held_ = true;
}

OperationLock::~OperationLock() {
  if (!held_) return;
  lockHolder.store(std::thread::id(), std::memory_order_relaxed);
  telemetryMapping.mappingLock.unlock();
}

}  // namespace irsdk
