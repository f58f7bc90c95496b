// getTelemetry: every variable of one tick, or those named, as an object of
// values keyed by their names. Values are made from a private copy, never
// from the live block: of the whole frame for every variable, of the named
// elements for names.
#include <cstring>
#include <string_view>
#include <vector>

#include "../telemetry/frame_copy.h"
#include "../telemetry/frame_layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "property_batch.h"
#include "requested_names.h"
#include "run_scope.h"

namespace irsdk {

namespace {

constexpr char kNamesMessage[] =
    "getTelemetry: names must be an array of strings";

// A failing call follows the module's failure rule: its error becomes the
// pending exception and the walk goes on, as node-addon-api would.
inline void check(napi_env env, napi_status status) {
  if (status != napi_ok) Napi::Error::New(env).ThrowAsJavaScriptException();
}

inline napi_value numberValue(napi_env env, double number) {
  napi_value value = nullptr;
  check(env, napi_create_double(env, number, &value));
  return value;
}

inline napi_value nullValue(napi_env env) {
  napi_value value = nullptr;
  check(env, napi_get_null(env, &value));
  return value;
}

// The conversions, one per type. Char gives the signed byte as a number
// and BitField its 32 bits unsigned, since those are masks of flags.
struct CharValue {
  using Raw = signed char;
  static napi_value make(napi_env env, Raw raw) {
    return numberValue(env, raw);
  }
};
struct BoolValue {
  using Raw = unsigned char;
  static napi_value make(napi_env env, Raw raw) {
    napi_value value = nullptr;
    check(env, napi_get_boolean(env, raw != 0, &value));
    return value;
  }
};
template <class T>
struct NumberValue {
  using Raw = T;
  static napi_value make(napi_env env, Raw raw) {
    return numberValue(env, raw);
  }
};

// A variable's value from a copy that holds all its elements from
// `offset` on (the caller checked its end), the loop made once per type: a
// result of 300 variables converts some thousands of elements.
template <class Convert>
napi_value typedValue(napi_env env, const FrameVariable& variable,
                      const BlockView& copy, int64_t offset) {
  using Raw = typename Convert::Raw;
  Raw raw{};
  if (variable.count == 1) {
    load(copy, offset, raw);
    return Convert::make(env, raw);
  }
  napi_value array = nullptr;
  check(env, napi_create_array_with_length(env, variable.count, &array));
  for (int32_t i = 0; i < variable.count; ++i) {
    load(copy, offset + static_cast<int64_t>(sizeof raw) * i, raw);
    check(env, napi_set_element(env, array, static_cast<uint32_t>(i),
                                Convert::make(env, raw)));
  }
  return array;
}

napi_value nullsValue(napi_env env, int32_t count) {
  if (count == 1) return nullValue(env);
  napi_value array = nullptr;
  check(env, napi_create_array_with_length(env, count, &array));
  for (int32_t i = 0; i < count; ++i)
    check(env, napi_set_element(env, array, static_cast<uint32_t>(i),
                                nullValue(env)));
  return array;
}

// The variable's value, its elements read from `copy` at `offset`.
napi_value variableValue(napi_env env, const FrameVariable& variable,
                         const BlockView& copy, int64_t offset) {
  switch (static_cast<VariableType>(variable.type)) {
    case VariableType::Char:
      return typedValue<CharValue>(env, variable, copy, offset);
    case VariableType::Bool:
      return typedValue<BoolValue>(env, variable, copy, offset);
    case VariableType::Int:
      return typedValue<NumberValue<int32_t>>(env, variable, copy, offset);
    case VariableType::BitField:
      return typedValue<NumberValue<uint32_t>>(env, variable, copy, offset);
    case VariableType::Float:
      return typedValue<NumberValue<float>>(env, variable, copy, offset);
    case VariableType::Double:
      return typedValue<NumberValue<double>>(env, variable, copy, offset);
    default:
      return nullsValue(env, variable.count);
  }
}

// Elements the variable adds to a result from a frame of `length` bytes; 0
// when it is left out.
int64_t elementsGiven(const FrameVariable& variable, int64_t length) {
  switch (variable.kind) {
    case FrameVariable::Kind::Nulls:
      return variable.count;
    case FrameVariable::Kind::Values:
      return variable.end <= length ? variable.count : 0;
    default:
      return 0;
  }
}

// Adds the variable to `values` unless it is left out or would take the
// result past its element limit; its elements are at their place in
// `frame`, a copy of the whole frame.
void addValue(napi_env env, PropertyBatch& values,
              const FrameVariable& variable, const BlockView& frame,
              int64_t& elements) {
  int64_t given = elementsGiven(variable, static_cast<int64_t>(frame.size));
  if (given == 0 || elements + given > kMaxResultElementCount) return;
  elements += given;
  values.add(variable.name,
             variableValue(env, variable, frame, variable.dataOffset));
}

Napi::Object telemetryResult(Napi::Env env, Napi::Value tick,
                             Napi::Object values) {
  Napi::Object result = Napi::Object::New(env);
  result.Set("tick", tick);
  result.Set("values", values);
  return result;
}

// getTelemetry(names): the names as a selection (telemetryMapping's), read
// and made into values.

// A name's length as the selection compares it: longer than a field is
// one length, as no table holds any such name.
inline uint32_t comparedLength(size_t length) {
  return length > kNameWidth ? kNameWidth + 1 : static_cast<uint32_t>(length);
}

// Whether the selection holds these names, in this order: every name's
// bytes and length compared, without an early exit or a branch per name.
bool selectsNames(const Selection& selection, const NameList& names) {
  if (selection.names.size() != names.count) return false;
  WordDifference difference;
  uint32_t lengths = 0;
  for (size_t i = 0; i < names.count; ++i) {
    const SelectedName& kept = selection.names[i];
    const RequestedName& name = names[i];
    static_assert(kNameWidth == 32, "a name is two runs of 16 bytes");
    difference.add(kept.bytes, name.bytes);
    difference.add(kept.bytes + 16, name.bytes + 16);
    lengths |= (kept.tooLong ? kNameWidth + 1 : kept.length) ^
               comparedLength(name.length);
  }
  return lengths == 0 && difference.none();
}

// The selection of these names, resolved by the next read.
void selectNames(Selection& selection, const NameList& names) {
  selection.names.resize(names.count);
  for (size_t i = 0; i < names.count; ++i)
    selection.names[i] = selectedName({names[i].bytes, names[i].length});
  selection.layoutId = 0;
}

inline napi_value booleanValue(napi_env env, bool flag) {
  napi_value value = nullptr;
  check(env, napi_get_boolean(env, flag, &value));
  return value;
}

// A selected variable's value from the numbers the read made of it.
napi_value namedValue(napi_env env, const SelectedVariable& variable,
                      const double* numbers) {
  if (variable.kind == SelectedVariable::Kind::Nulls)
    return nullsValue(env, variable.count);
  const double* at = numbers + variable.target;
  bool flags = variable.type == static_cast<int32_t>(VariableType::Bool);
  auto element = [&](int32_t i) {
    return flags ? booleanValue(env, at[i] != 0) : numberValue(env, at[i]);
  };
  if (variable.count == 1) return element(0);
  napi_value array = nullptr;
  check(env, napi_create_array_with_length(env, variable.count, &array));
  for (int32_t i = 0; i < variable.count; ++i)
    check(env,
          napi_set_element(env, array, static_cast<uint32_t>(i), element(i)));
  return array;
}

// Elements a selected variable adds to a result from a frame of `length`
// bytes, which a buffer cut short by the end of the block may make shorter
// than the selection; 0 when it is left out.
int64_t elementsGiven(const SelectedVariable& variable, int64_t length) {
  switch (variable.kind) {
    case SelectedVariable::Kind::Nulls:
      return variable.count;
    case SelectedVariable::Kind::Values:
      return endOf(variable) <= length ? variable.count : 0;
    default:
      return 0;
  }
}

// A call with more names than a dashboard asks for gives back, once it is
// done, the selection it grew: it would stay for as long as the module is
// attached (4,000,000 names kept some 280 MiB). Up to this many are kept, so
// that the next call with the same names allocates nothing.
constexpr size_t kNamesKept = 4096;

struct LargeSelectionGivenBack {
  Selection& selection;
  ~LargeSelectionGivenBack() {
    if (selection.names.capacity() > kNamesKept) selection = Selection();
  }
};

Napi::Value namedTelemetry(Napi::Env env, NameList& names,
                           Napi::Object values) {
  Selection& selection = telemetryMapping.namedSelection;
  LargeSelectionGivenBack givenBack{selection};  // before the lock is let go
  if (!selectsNames(selection, names)) selectNames(selection, names);
  FrameChoice choice;
  if (readSelection(selection, telemetryMapping.frameLayout,
                    telemetryMapping.view, SIZE_MAX,
                    choice) != SelectionOutcome::Copied)
    return telemetryResult(env, env.Null(), values);
  const double* numbers = selection.numbers.data();
  bool whole = selection.runsEnd <= choice.length;
  int64_t elements = 0;
  // The values a batch defines, and the elements of its arrays, need their
  // handles only until it is defined: a scope per batch keeps a large
  // result from growing the runtime's handle space for good (17 MiB for
  // the values of 4,000,000 names).
  for (size_t first = 0; first < names.count;
       first += PropertyBatch::kCapacity) {
    size_t end = names.count - first > PropertyBatch::kCapacity
                     ? first + PropertyBatch::kCapacity
                     : names.count;
    RunScope scope(env, names.count, PropertyBatch::kCapacity);
    // The batch's values are all made before its properties are defined:
    // defining is most of the work and goes through much of the runtime's
    // memory, so values made in one run find the numbers still in the
    // nearest cache.
    PropertyBatch batch(env, values);
    for (size_t i = first; i < end; ++i) {
      const SelectedVariable& variable = selection.variables[i];
      // A frame that holds the whole selection gives every variable the
      // resolution kept, and those are within the element limit.
      if (whole) {
        if (variable.kind == SelectedVariable::Kind::Missing) continue;
      } else {
        int64_t given = elementsGiven(variable, choice.length);
        if (given == 0 || elements + given > kMaxResultElementCount) continue;
        elements += given;
      }
      // Named by the request, which is the record's name (zero-terminated
      // by readNames).
      batch.add(names[i].bytes, namedValue(env, variable, numbers));
    }
  }
  return telemetryResult(env, Napi::Number::New(env, choice.tick), values);
}

}  // namespace

Napi::Value getTelemetry(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  NameList names;
  bool selected = info.Length() > 0 && !info[0].IsUndefined();
  if (selected && !readNames(env, info[0], kNamesMessage, names))
    return Napi::Value();

  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  Napi::Object values = Napi::Object::New(env);
  if (!ensureMapped()) return telemetryResult(env, env.Null(), values);
  if (selected) return namedTelemetry(env, names, values);

  // Every variable: the whole frame copied, its values made from the copy.
  const BlockView& view = telemetryMapping.view;
  FrameLayout& layout = telemetryMapping.frameLayout;
  refreshLayout(layout, view, INT32_MAX);  // every record it reads
  std::vector<unsigned char>& frame = layout.frame;
  if (frame.size() < static_cast<size_t>(layout.longestFrame))
    frame.resize(static_cast<size_t>(layout.longestFrame));
  FrameChoice choice;
  FrameCopyOutcome outcome = copyNewestFrame(
      view, layout, frame.size(),
      [&](const unsigned char* live, int32_t length) {
        if (length > 0) std::memcpy(frame.data(), live, length);
      },
      choice);
  if (outcome != FrameCopyOutcome::Copied)
    return telemetryResult(env, env.Null(), values);

  const BlockView copy{frame.data(), static_cast<size_t>(choice.length)};
  const std::vector<FrameVariable>& variables = layout.variables;
  int64_t elements = 0;
  for (size_t at = 0; at < variables.size();) {
    RunScope scope(env, variables.size(), PropertyBatch::kCapacity);
    PropertyBatch batch(env, values);
    for (; at < variables.size() && !batch.full(); ++at)
      if (variables[at].firstOfName)
        addValue(env, batch, variables[at], copy, elements);
  }
  return telemetryResult(env, Napi::Number::New(env, choice.tick), values);
}

}  // namespace irsdk
