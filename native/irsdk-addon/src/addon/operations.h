// The exported operations. Each takes nothing from its call but the
// environment and returns its result; an absent simulator is reported in
// the result, a failing Node-API call as a pending JavaScript exception.
#pragma once

#include <napi.h>

namespace irsdk {

Napi::Value getStatus(const Napi::CallbackInfo& info);
Napi::Value start(const Napi::CallbackInfo& info);
Napi::Value stop(const Napi::CallbackInfo& info);
Napi::Value getSnapshot(const Napi::CallbackInfo& info);
Napi::Value getAllVariables(const Napi::CallbackInfo& info);
Napi::Value getSessionInfo(const Napi::CallbackInfo& info);
Napi::Value broadcast(const Napi::CallbackInfo& info);

}  // namespace irsdk
