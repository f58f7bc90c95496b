// The exported operations. Each returns its result and takes nothing from
// its call but the environment (getTelemetry and readFrame read their one
// argument, broadcast its command's numbers, waitForData its timeout); an
// absent simulator is reported in the result, a failing Node-API call as a
// pending JavaScript exception.
#pragma once

#include <napi.h>

namespace irsdk {

Napi::Value getStatus(const Napi::CallbackInfo& info);
Napi::Value start(const Napi::CallbackInfo& info);
Napi::Value stop(const Napi::CallbackInfo& info);
Napi::Value getSnapshot(const Napi::CallbackInfo& info);
Napi::Value getAllVariables(const Napi::CallbackInfo& info);
Napi::Value getSessionInfo(const Napi::CallbackInfo& info);
Napi::Value getTelemetry(const Napi::CallbackInfo& info);
Napi::Value readFrame(const Napi::CallbackInfo& info);
Napi::Value getLayout(const Napi::CallbackInfo& info);
Napi::Value getSessionInfoVersion(const Napi::CallbackInfo& info);
Napi::Value broadcast(const Napi::CallbackInfo& info);
Napi::Value openDataWaker(const Napi::CallbackInfo& info);

// waitForData as exported: a function of each environment's own, which
// carries the tick that environment saw last (see wait_op.cc).
Napi::Value exportWaitForData(Napi::Env env);

// readFrame as exported: the function above wrapped in a small JavaScript
// function that makes its result (see telemetry_ops.cc).
Napi::Value exportReadFrame(Napi::Env env);

}  // namespace irsdk
