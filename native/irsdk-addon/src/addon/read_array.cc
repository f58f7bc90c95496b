// readArray: the telemetry layer's element walk, made into a JavaScript
// array here, where the runtime is known.
#include "read_array.h"

#include "../telemetry/telemetry_mapping.h"
#include "../telemetry/value_readers.h"

namespace irsdk {

static Napi::Value elementValue(Napi::Env env, const ArrayElement& element) {
  switch (element.kind) {
    case ArrayElement::Kind::Number:
      return Napi::Number::New(env, element.number);
    case ArrayElement::Kind::Boolean:
      return Napi::Boolean::New(env, element.number != 0);
    default:
      return env.Null();
  }
}

Napi::Value readArray(Napi::Env env, std::string_view name) {
  ArrayPlan plan;
  if (!planArray(name, plan)) return env.Null();
  const BlockView& view = telemetryMapping.view;
  Napi::Array array = Napi::Array::New(env, arrayLength(view, plan));
  if (array.IsEmpty()) return array;  // the exception is pending already
  walkArrayElements(
      view, plan, [&](int32_t index, const ArrayElement& element) {
        array.Set(static_cast<uint32_t>(index), elementValue(env, element));
      });
  return array;
}

}  // namespace irsdk
