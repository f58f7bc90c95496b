// mappingLock, taken once per exported operation.
#pragma once

#include <napi.h>

namespace irsdk {

// Holds mappingLock for its lifetime. The lock is not re-entrant, so a call
// that JavaScript makes on this thread while an operation holds it (a setter
// reached while a result is filled) would deadlock; that call gets a
// JavaScript Error instead and must not touch the block. Calls from other
// threads wait for the lock, unless their environment stops while they wait
// (a terminated worker, a process that exits): then held() is false and the
// operation returns at once with nothing.
// True when the environment can no longer run JavaScript: its worker is
// being terminated, or the process is exiting and joins its workers.
bool environmentStopping(napi_env env);

class OperationLock {
 public:
  explicit OperationLock(Napi::Env env);
  ~OperationLock();
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;

  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace irsdk
