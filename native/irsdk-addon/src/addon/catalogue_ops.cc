// getAllVariables and getSessionInfo: what the block publishes besides the
// live values, read straight from the table and the session region.
#include "../telemetry/layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"

namespace irsdk {

namespace {

Napi::String textValue(Napi::Env env, const BlockView& view,
                       int64_t fieldOffset, size_t width) {
  std::string_view text;
  textField(view, fieldOffset, width, text);
  return Napi::String::New(env, text.data(), text.size());
}

Napi::Object describeVariable(Napi::Env env, const BlockView& view,
                              int64_t record) {
  int32_t count = 0;
  int32_t type = -1;
  load(view, record + offsetof(VariableHeader, count), count);
  load(view, record + offsetof(VariableHeader, type), type);
  std::string_view typeText = typeName(type);

  Napi::Object entry = Napi::Object::New(env);
  entry.Set("name", textValue(env, view, record + offsetof(VariableHeader, name),
                              kNameWidth));
  entry.Set("description",
            textValue(env, view, record + offsetof(VariableHeader, description),
                      kDescriptionWidth));
  entry.Set("unit", textValue(env, view, record + offsetof(VariableHeader, unit),
                              kUnitWidth));
  entry.Set("count", Napi::Number::New(env, count));
  entry.Set("type",
            Napi::String::New(env, typeText.data(), typeText.size()));
  return entry;
}

int32_t liveVariableCount(const BlockView& view) {
  int32_t count = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, variableCount), count);
  return count;
}

}  // namespace

Napi::Value getAllVariables(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array result = Napi::Array::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  int64_t tableOffset = 0;
  if (!ensureMapped() || !variableTableStart(telemetryMapping.view, tableOffset))
    return result;
  const BlockView& view = telemetryMapping.view;
  // The table's start stays where it was; the count is read again after
  // every element, as the simulator may change it meanwhile. A record that
  // does not lie wholly inside the view ends the catalogue.
  for (int32_t i = 0; i < liveVariableCount(view); ++i) {
    int64_t record = variableHeaderOffset(tableOffset, i);
    if (!contains(view, record, sizeof(VariableHeader))) break;
    result.Set(static_cast<uint32_t>(i), describeVariable(env, view, record));
  }
  return result;
}

Napi::Value getSessionInfo(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  std::string_view text;
  if (ensureMapped()) sessionInfoRegion(telemetryMapping.view, text);
  // Taken whole: zero bytes inside the region are part of the string.
  return Napi::String::New(env, text.data() ? text.data() : "", text.size());
}

}  // namespace irsdk
