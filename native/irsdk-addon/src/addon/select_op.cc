// select(names): variables named once, then read into a caller's
// Float64Array frame after frame. The selection is a plain object: its
// `read` function, whose data is the native state, and data properties that
// describe where each name's elements lie, redefined whenever a read finds
// a new layout. A read makes no object: it returns the tick, so that twenty
// values cost a copy and a conversion, not the making of a result.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "../telemetry/selection.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "requested_names.h"
#include "run_scope.h"
#include "thrown_errors.h"

namespace irsdk {

namespace {

constexpr char kNamesMessage[] = "select: names must be an array of strings";

// The native half of one selection object, owned by its `read` function
// (freed by that function's finalizer).
struct SelectionHandle {
  Selection selection;
  napi_ref names = nullptr;   // the names as read, frozen: for `missing`
  napi_ref object = nullptr;  // weak: the object whose properties describe it
  // The layout the object's properties describe; -1 before they do.
  double describedLayoutId = -1;
};

void deleteHandle(napi_env env, void* data, void* /*hint*/) {
  auto* handle = static_cast<SelectionHandle*>(data);
  if (handle->names != nullptr) napi_delete_reference(env, handle->names);
  if (handle->object != nullptr) napi_delete_reference(env, handle->object);
  delete handle;
}

// The module's failure rule: a failing call's error becomes the pending
// exception and the work goes on.
inline void check(napi_env env, napi_status status) {
  if (status != napi_ok) Napi::Error::New(env).ThrowAsJavaScriptException();
}

napi_value number(napi_env env, double value) {
  napi_value made = nullptr;
  check(env, napi_create_double(env, value, &made));
  return made;
}

napi_value null(napi_env env) {
  napi_value made = nullptr;
  check(env, napi_get_null(env, &made));
  return made;
}

// A frozen array of `length` elements made by `make(i)`, in a handle scope
// per run of them when there are several.
template <class Make>
napi_value frozenArray(napi_env env, size_t length, Make make) {
  constexpr size_t kPerScope = 64;
  napi_value array = nullptr;
  check(env, napi_create_array_with_length(env, length, &array));
  for (size_t first = 0; first < length; first += kPerScope) {
    RunScope scope(env, length, kPerScope);
    size_t end = length - first > kPerScope ? first + kPerScope : length;
    for (size_t i = first; i < end; ++i)
      check(env,
            napi_set_element(env, array, static_cast<uint32_t>(i), make(i)));
  }
  check(env, napi_object_freeze(env, array));
  return array;
}

// Defines the object's description of the layout the selection was last
// resolved in: layoutId (null for none), length, offsets, counts, types
// (null for a missing name) and the missing names. Redefinable, but not
// writable from JavaScript. The caller holds the lock, so a getter or
// setter that the host put on Array.prototype cannot re-enter a read while
// the selection's entries are walked.
void describe(napi_env env, napi_value object, SelectionHandle& handle) {
  const Selection& selection = handle.selection;
  const std::vector<SelectedVariable>& variables = selection.variables;
  using Kind = SelectedVariable::Kind;
  napi_value names = nullptr;
  check(env, napi_get_reference_value(env, handle.names, &names));
  std::vector<uint32_t> missing;
  missing.reserve(selection.missing);
  for (size_t i = 0; i < variables.size(); ++i)
    if (variables[i].kind == Kind::Missing)
      missing.push_back(static_cast<uint32_t>(i));

  napi_value offsets = frozenArray(env, variables.size(), [&](size_t i) {
    return number(env, static_cast<double>(variables[i].target));
  });
  napi_value counts = frozenArray(env, variables.size(), [&](size_t i) {
    return number(env, variables[i].count);
  });
  napi_value types = frozenArray(env, variables.size(), [&](size_t i) {
    if (variables[i].kind == Kind::Missing) return null(env);
    std::string_view name = typeName(variables[i].type);
    return static_cast<napi_value>(
        Napi::String::New(env, name.data(), name.size()));
  });
  napi_value missingNames = frozenArray(env, missing.size(), [&](size_t i) {
    napi_value name = nullptr;
    check(env, napi_get_element(env, names, missing[i], &name));
    return name;
  });
  napi_value layoutId =
      selection.layoutId > 0 ? number(env, selection.layoutId) : null(env);
  napi_value length = number(env, static_cast<double>(selection.length));

  constexpr auto kDescription = static_cast<napi_property_attributes>(
      napi_enumerable | napi_configurable);
  const napi_property_descriptor properties[] = {
      {"layoutId", nullptr, nullptr, nullptr, nullptr, layoutId, kDescription,
       nullptr},
      {"length", nullptr, nullptr, nullptr, nullptr, length, kDescription,
       nullptr},
      {"offsets", nullptr, nullptr, nullptr, nullptr, offsets, kDescription,
       nullptr},
      {"counts", nullptr, nullptr, nullptr, nullptr, counts, kDescription,
       nullptr},
      {"types", nullptr, nullptr, nullptr, nullptr, types, kDescription,
       nullptr},
      {"missing", nullptr, nullptr, nullptr, nullptr, missingNames,
       kDescription, nullptr},
  };
  check(env,
        napi_define_properties(
            env, object, sizeof properties / sizeof properties[0], properties));
  handle.describedLayoutId = selection.layoutId;
}

// Redescribes the object when the selection was resolved in another layout
// since its properties were defined. A `read` kept after its object was
// collected has nothing to describe.
void describeIfChanged(napi_env env, SelectionHandle& handle) {
  if (handle.describedLayoutId == handle.selection.layoutId) return;
  napi_value object = nullptr;
  if (napi_get_reference_value(env, handle.object, &object) != napi_ok ||
      object == nullptr)
    return;
  describe(env, object, handle);
}

// read(target): the tick of the frame whose values now fill `target`, or
// null (target untouched) without a block or when the writer overtook
// every try to copy. Written against Node-API itself, as the one function
// a dashboard calls sixty times a second for a handful of values: the
// wrapper's callback object and its values cost a tenth of such a call.
napi_value read(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argument = nullptr;
  void* data = nullptr;
  napi_typedarray_type type = napi_int8_array;
  size_t capacity = 0;
  void* target = nullptr;
  if (napi_get_cb_info(env, info, &argc, &argument, nullptr, &data) !=
          napi_ok ||
      argc < 1 ||
      napi_get_typedarray_info(env, argument, &type, &capacity, &target,
                               nullptr, nullptr) != napi_ok ||
      type != napi_float64_array) {
    throwTypeError(env, "read: the target must be a Float64Array");
    return nullptr;
  }
  SelectionHandle& handle = *static_cast<SelectionHandle*>(data);
  OperationLock lock(env);
  if (!lock.held()) return nullptr;
  if (!ensureMapped()) return null(env);
  Selection& selection = handle.selection;
  FrameChoice choice;
  SelectionOutcome outcome =
      readSelection(selection, telemetryMapping.frameLayout,
                    telemetryMapping.view, capacity, choice);
  describeIfChanged(env, handle);
  if (outcome == SelectionOutcome::TooSmall) {
    throwTargetTooSmall(env, "read", static_cast<double>(selection.length),
                        "elements");
    return nullptr;
  }
  if (outcome != SelectionOutcome::Copied) return null(env);
  if (selection.length > 0)
    std::memcpy(target, selection.numbers.data(),
                static_cast<size_t>(selection.length) * sizeof(double));
  return number(env, choice.tick);
}

}  // namespace

Napi::Value select(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  napi_value kept = nullptr;
  NameList names;
  if (napi_create_array(env, &kept) != napi_ok) {
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  if (!readNames(env, info[0], kNamesMessage, names, kept))
    return Napi::Value();
  auto handle = std::make_unique<SelectionHandle>();
  Selection& selection = handle->selection;
  selection.names.resize(names.count);
  for (size_t i = 0; i < names.count; ++i)
    selection.names[i] = selectedName({names[i].bytes, names[i].length});

  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  if (ensureMapped()) {
    FrameLayout& layout = telemetryMapping.frameLayout;
    refreshLayout(layout, telemetryMapping.view, kRecordsVerifiedPerCall);
    resolveSelection(selection, &layout);
  } else {
    resolveSelection(selection, nullptr);
  }

  Napi::Object object = Napi::Object::New(env);
  napi_value readFunction = nullptr;
  if (napi_create_function(env, "read", NAPI_AUTO_LENGTH, read, handle.get(),
                           &readFunction) != napi_ok ||
      napi_add_finalizer(env, readFunction, handle.get(), deleteHandle, nullptr,
                         nullptr) != napi_ok) {
    if (!env.IsExceptionPending())
      Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  SelectionHandle& owned = *handle.release();  // the finalizer's now
  if (napi_object_freeze(env, kept) != napi_ok ||
      napi_create_reference(env, kept, 1, &owned.names) != napi_ok ||
      napi_create_reference(env, object, 0, &owned.object) != napi_ok) {
    if (!env.IsExceptionPending())
      Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  const napi_property_descriptor fixed[] = {
      {"names", nullptr, nullptr, nullptr, nullptr, kept, napi_enumerable,
       nullptr},
      {"read", nullptr, nullptr, nullptr, nullptr, readFunction,
       napi_enumerable, nullptr},
  };
  if (napi_define_properties(env, object, 2, fixed) != napi_ok) {
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  describe(env, object, owned);
  return object;
}

}  // namespace irsdk
