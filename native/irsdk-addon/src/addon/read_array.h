// A variable's elements as a JavaScript array, all from the buffer that was
// newest when the read began.
#pragma once

#include <napi.h>

#include <string_view>

namespace irsdk {

// An array of numbers, booleans or nulls for a variable with more than one
// element; the runtime's null otherwise. The caller holds mappingLock.
Napi::Value readArray(Napi::Env env, std::string_view name);

}  // namespace irsdk
