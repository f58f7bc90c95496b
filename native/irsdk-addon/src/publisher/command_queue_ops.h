// Registers the publisher's command-listener functions on its exports.
#pragma once

#include <napi.h>

namespace irsdk::publisher {

void addCommandQueueFunctions(Napi::Env env, Napi::Object target);

}  // namespace irsdk::publisher
