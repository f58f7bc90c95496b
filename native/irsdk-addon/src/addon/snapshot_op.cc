// getSnapshot: the fixed selection of car, session, weather and per-car
// values, each read afresh from the newest buffer.
#include <ctime>
#include <string_view>

#include "../telemetry/snapshot_names.h"
#include "../telemetry/telemetry_mapping.h"
#include "../telemetry/value_readers.h"
#include "operation_lock.h"
#include "operations.h"
#include "read_array.h"

namespace irsdk {

namespace {

constexpr size_t kCarValueCount = sizeof kCarValues / sizeof kCarValues[0];

void setNumberOrNull(Napi::Env env, Napi::Object target, const char* name,
                     bool found, double value) {
  if (found)
    target.Set(name, Napi::Number::New(env, value));
  else
    target.Set(name, env.Null());
}

void fillData(Napi::Env env, Napi::Object data) {
  // All five car values are read before any is set.
  bool found[kCarValueCount];
  double values[kCarValueCount] = {};
  for (size_t i = 0; i < kCarValueCount; ++i)
    found[i] = readScalar(kCarValues[i], values[i]);
  for (size_t i = 0; i < kCarValueCount; ++i)
    setNumberOrNull(env, data, kCarValues[i].data(), found[i], values[i]);

  for (std::string_view name : kSessionAndWeatherValues) {
    double value;
    if (readScalar(name, value))
      data.Set(name.data(), Napi::Number::New(env, value));
  }

  for (std::string_view name : kPerCarArrays) {
    Napi::Value array = readArray(env, name);
    if (!array.IsNull()) data.Set(name.data(), array);
  }
}

}  // namespace

Napi::Value getSnapshot(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  // Whole seconds, scaled to milliseconds: the timestamp says when the call
  // began, before any wait for the lock.
  double seconds =
      static_cast<double>(static_cast<int64_t>(std::time(nullptr)));
  result.Set("timestamp", Napi::Number::New(env, seconds * 1000));
  Napi::Object data = Napi::Object::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  if (ensureMapped()) fillData(env, data);
  result.Set("data", data);
  return result;
}

}  // namespace irsdk
