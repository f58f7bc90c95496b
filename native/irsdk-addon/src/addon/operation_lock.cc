#include "operation_lock.h"

#include "../telemetry/telemetry_mapping.h"

namespace irsdk {

namespace {
thread_local bool lockHeldByThisThread = false;
}

OperationLock::OperationLock(Napi::Env env) {
  if (lockHeldByThisThread) {
    Napi::Error::New(env,
                     "irsdk: a function of this module was called from inside "
                     "another of its calls on the same thread")
        .ThrowAsJavaScriptException();
    return;
  }
  telemetryMapping.mappingLock.lock();
  lockHeldByThisThread = true;
  held_ = true;
}

OperationLock::~OperationLock() {
  if (!held_) return;
  lockHeldByThisThread = false;
  telemetryMapping.mappingLock.unlock();
}

}  // namespace irsdk
