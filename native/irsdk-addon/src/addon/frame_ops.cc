// readFrame, getLayout and getSessionInfoVersion: the newest frame's own
// bytes, the table they are laid out by, and the session text's counter.
#include <cstring>
#include <string>
#include <string_view>

#include "../telemetry/frame_copy.h"
#include "../telemetry/frame_layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "string_property.h"
#include "thrown_errors.h"

namespace irsdk {

namespace {

// readFrame's result made in C++, where code cannot be made from text.
Napi::Value frameResultObject(Napi::Env env, int32_t tick, int32_t length,
                              double layoutId) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("tick", Napi::Number::New(env, tick));
  object.Set("length", Napi::Number::New(env, length));
  object.Set("layoutId", Napi::Number::New(env, layoutId));
  return object;
}

}  // namespace

Napi::Value readFrame(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  napi_typedarray_type type = napi_int8_array;
  size_t capacity = 0;
  void* target = nullptr;
  if (info.Length() < 1 ||
      napi_get_typedarray_info(env, info[0], &type, &capacity, &target, nullptr,
                               nullptr) != napi_ok ||
      type != napi_uint8_array)
    return throwTypeError(env, "readFrame: the target must be a Uint8Array");

  FrameChoice choice;
  FrameCopyOutcome outcome;
  double layoutId = 0;
  {
    OperationLock lock(env);
    if (!lock.held()) return Napi::Value();
    if (!ensureMapped()) return env.Null();
    const BlockView& view = telemetryMapping.view;
    FrameLayout& layout = telemetryMapping.frameLayout;
    refreshLayout(layout, view, kRecordsVerifiedPerCall);
    outcome = copyNewestFrame(
        view, layout, capacity,
        [&](const unsigned char* live, int32_t length) {
          if (length > 0) std::memcpy(target, live, length);
        },
        choice);
    layoutId = layout.layoutId;
  }
  if (outcome == FrameCopyOutcome::TooSmall)
    return throwTargetTooSmall(env, "readFrame", choice.length, "bytes");
  if (outcome != FrameCopyOutcome::Copied) return env.Null();
  // Exported through exportReadFrame, the tick and the id go to its two
  // slots and the length is the result.
  double* slots = static_cast<double*>(info.Data());
  if (slots == nullptr)
    return frameResultObject(env, choice.tick, choice.length, layoutId);
  slots[0] = choice.tick;
  slots[1] = layoutId;
  return Napi::Number::New(env, choice.length);
}

// readFrame as exported: a small JavaScript function that calls the native
// copy and makes { tick, length, layoutId } as an object literal. Through
// Node-API the same object costs far more than the copy of a 10 KB frame:
// three properties set on a new object take 600 to 1,100 ns here (named,
// with keys made once, or defined together, alike), and calling a
// JavaScript maker from C++ about 100 ns, while the literal in JavaScript
// costs next to nothing. The tick and the id come back through a
// Float64Array of this environment that only the function can reach; the
// length is the native call's result. Where code cannot be made from text,
// the native function is exported alone and makes the object itself.
Napi::Value exportReadFrame(Napi::Env env) {
  constexpr char kSource[] =
      "(function (copy, slots) {"
      " return function readFrame(target) {"
      " const length = copy(target);"
      " return typeof length === 'number'"
      " ? { tick: slots[0], length, layoutId: slots[1] } : length; }; })";
  void* slotBytes = nullptr;
  napi_value buffer = nullptr;
  napi_value slots = nullptr;
  napi_value source = nullptr;
  napi_value factory = nullptr;
  napi_value exported = nullptr;
  if (napi_create_arraybuffer(env, 2 * sizeof(double), &slotBytes, &buffer) ==
          napi_ok &&
      napi_create_typedarray(env, napi_float64_array, 2, buffer, 0, &slots) ==
          napi_ok &&
      napi_create_string_utf8(env, kSource, sizeof kSource - 1, &source) ==
          napi_ok &&
      napi_run_script(env, source, &factory) == napi_ok) {
    napi_value copy =
        Napi::Function::New(env, readFrame, "readFrame", slotBytes);
    napi_value arguments[] = {copy, slots};
    if (napi_call_function(env, env.Undefined(), factory, 2, arguments,
                           &exported) == napi_ok)
      return Napi::Value(env, exported);
  }
  bool pending = false;
  napi_value ignored = nullptr;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending)
    napi_get_and_clear_last_exception(env, &ignored);
  return Napi::Function::New(env, readFrame, "readFrame");
}

Napi::Value getLayout(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  if (!ensureMapped()) return env.Null();
  FrameLayout& layout = telemetryMapping.frameLayout;
  refreshLayout(layout, telemetryMapping.view, INT32_MAX);

  Napi::Object result = Napi::Object::New(env);
  result.Set("layoutId", Napi::Number::New(env, layout.layoutId));
  result.Set("bufferLength", Napi::Number::New(env, layout.frameLength));
  result.Set("tickRate", Napi::Number::New(env, layout.tickRate));
  Napi::Array variables = Napi::Array::New(env, layout.variables.size());
  for (size_t i = 0; i < layout.variables.size(); ++i) {
    const FrameVariable& variable = layout.variables[i];
    std::string_view type = typeName(variable.type);
    Napi::Object entry = Napi::Object::New(env);
    setString(env, entry, "name", {variable.name, variable.nameLength});
    setString(env, entry, "type", type);
    entry.Set("count", Napi::Number::New(env, variable.count));
    entry.Set("offset", Napi::Number::New(env, variable.dataOffset));
    variables.Set(static_cast<uint32_t>(i), entry);
  }
  result.Set("variables", variables);
  return result;
}

Napi::Value getSessionInfoVersion(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  int32_t version = 0;
  if (!ensureMapped() ||
      !loadHeaderField(telemetryMapping.view,
                       offsetof(TelemetryHeader, sessionInfoUpdate), version))
    return env.Null();
  return Napi::Number::New(env, version);
}

}  // namespace irsdk
