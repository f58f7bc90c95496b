#include "read_array.h"

#include "telemetry_mapping.h"
#include "value_readers.h"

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
  Napi::Array array =
      Napi::Array::New(env, elementsInView(view, plan, plan.length));
  if (array.IsEmpty()) return array;  // the exception is pending already
  // The count and type are read again before every element: the simulator
  // may change the record while we walk it.
  for (int32_t i = 0; i < liveElementCount(view, plan); ++i) {
    ArrayElement element;
    if (!readArrayElement(view, plan, i, element)) break;
    array.Set(static_cast<uint32_t>(i), elementValue(env, element));
  }
  return array;
}

}  // namespace irsdk
