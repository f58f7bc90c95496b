// getTelemetry: every variable of one tick, or those named, as an object of
// values keyed by their names. Values are made from a private copy of the
// frame, never from the live block.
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

// A variable's value from a frame copy that holds all its elements (the
// caller checked its end), the loop made once per type: a result of 300
// variables converts some thousands of elements.
template <class Convert>
napi_value typedValue(napi_env env, const FrameVariable& variable,
                      const BlockView& frame) {
  using Raw = typename Convert::Raw;
  Raw raw{};
  if (variable.count == 1) {
    load(frame, variable.dataOffset, raw);
    return Convert::make(env, raw);
  }
  napi_value array = nullptr;
  check(env, napi_create_array_with_length(env, variable.count, &array));
  for (int32_t i = 0; i < variable.count; ++i) {
    load(frame, variable.dataOffset + static_cast<int64_t>(sizeof raw) * i,
         raw);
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

napi_value variableValue(napi_env env, const FrameVariable& variable,
                         const BlockView& frame) {
  switch (static_cast<VariableType>(variable.type)) {
    case VariableType::Char:
      return typedValue<CharValue>(env, variable, frame);
    case VariableType::Bool:
      return typedValue<BoolValue>(env, variable, frame);
    case VariableType::Int:
      return typedValue<NumberValue<int32_t>>(env, variable, frame);
    case VariableType::BitField:
      return typedValue<NumberValue<uint32_t>>(env, variable, frame);
    case VariableType::Float:
      return typedValue<NumberValue<float>>(env, variable, frame);
    case VariableType::Double:
      return typedValue<NumberValue<double>>(env, variable, frame);
    default:
      return nullsValue(env, variable.count);
  }
}

// Elements the variable adds to a result from this frame; 0 when it is
// left out.
int64_t elementsGiven(const FrameVariable& variable, const BlockView& frame) {
  switch (variable.kind) {
    case FrameVariable::Kind::Nulls:
      return variable.count;
    case FrameVariable::Kind::Values:
      return variable.end <= static_cast<int64_t>(frame.size) ? variable.count
                                                              : 0;
    default:
      return 0;
  }
}

// Adds the variable to `values` unless it is left out or would take the
// result past its element limit.
void addValue(napi_env env, PropertyBatch& values,
              const FrameVariable& variable, const BlockView& frame,
              int64_t& elements) {
  int64_t given = elementsGiven(variable, frame);
  if (given == 0 || elements + given > kMaxResultElementCount) return;
  elements += given;
  values.add(variable.name, variableValue(env, variable, frame));
}

Napi::Object telemetryResult(Napi::Env env, Napi::Value tick,
                             Napi::Object values) {
  Napi::Object result = Napi::Object::New(env);
  result.Set("tick", tick);
  result.Set("values", values);
  return result;
}

bool sameNamesAsLastCall(const FrameLayout& layout, const NameList& names) {
  if (layout.lastNamesLayoutId != layout.layoutId ||
      layout.lastNames.size() != names.count)
    return false;
  for (size_t i = 0; i < names.count; ++i) {
    const FrameVariable& last = layout.lastNames[i];
    const RequestedName& name = names[i];
    if (name.length > kNameWidth) {  // never in a table, whatever its bytes
      if (last.nameLength != kNameWidth + 1) return false;
      continue;
    }
    if (last.nameLength != name.length ||
        !sameWords(last.name, name.bytes, kNameWidth))
      return false;
  }
  return true;
}

void lookUpNames(FrameLayout& layout, const NameList& names) {
  layout.lastNames.assign(names.count, FrameVariable());
  layout.lastNamesLayoutId = layout.layoutId;
  for (size_t i = 0; i < names.count; ++i) {
    const RequestedName& name = names[i];
    FrameVariable& last = layout.lastNames[i];
    size_t ordinal = 0;
    if (name.length > kNameWidth) {
      last.nameLength = kNameWidth + 1;
    } else if (findFrameVariable(layout,
                                 std::string_view(name.bytes, name.length),
                                 ordinal)) {
      last = layout.variables[ordinal];
    } else {
      last.nameLength = static_cast<uint8_t>(name.length);
      std::memcpy(last.name, name.bytes, kNameWidth);
    }
  }
}

// The variables of the requested names in the current layout, in
// layout.lastNames: those of the last call when it asked for the same names
// under the same layout.
void resolveNames(FrameLayout& layout, const NameList& names) {
  if (!sameNamesAsLastCall(layout, names)) lookUpNames(layout, names);
}

// A call with more names than a dashboard asks for gives back, once it is
// done, the entries it grew: they would stay for as long as the module is
// attached (4,000,000 names kept some 280 MiB). Up to this many are kept, so
// that the next call with the same names allocates nothing.
constexpr size_t kNamesKept = 4096;

struct LargeNamesGivenBack {
  FrameLayout& layout;
  ~LargeNamesGivenBack() {
    if (layout.lastNames.capacity() <= kNamesKept) return;
    std::vector<FrameVariable>().swap(layout.lastNames);
    layout.lastNamesLayoutId = 0;  // looked up again by the next call
  }
};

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
  const BlockView& view = telemetryMapping.view;
  FrameLayout& layout = telemetryMapping.frameLayout;
  LargeNamesGivenBack givenBack{layout};  // before the lock is let go

  if (selected) {
    refreshLayout(layout, view, kRecordsVerifiedPerCall);
    resolveNames(layout, names);
  } else {
    refreshLayout(layout, view, INT32_MAX);  // every record it reads
  }
  std::vector<unsigned char>& frame = layout.frame;
  if (frame.size() < static_cast<size_t>(layout.longestFrame))
    frame.resize(static_cast<size_t>(layout.longestFrame));

  FrameChoice choice;
  FrameCopyOutcome outcome;
  if (selected) {
    // Only the named variables' bytes, each at its place in the frame.
    outcome = copyNewestFrame(
        view, layout, frame.size(),
        [&](const unsigned char* live, int32_t length) {
          for (const FrameVariable& variable : layout.lastNames)
            if (variable.kind == FrameVariable::Kind::Values &&
                variable.end <= length)
              copyElements(
                  frame.data() + variable.dataOffset,
                  live + variable.dataOffset,
                  static_cast<size_t>(variable.end - variable.dataOffset));
        },
        choice);
  } else {
    outcome = copyNewestFrame(
        view, layout, frame.size(),
        [&](const unsigned char* live, int32_t length) {
          if (length > 0) std::memcpy(frame.data(), live, length);
        },
        choice);
  }
  if (outcome != FrameCopyOutcome::Copied)
    return telemetryResult(env, env.Null(), values);

  BlockView copy{frame.data(), static_cast<size_t>(choice.length)};
  int64_t elements = 0;
  // The values a batch defines, and the elements of its arrays, need their
  // handles only until it is defined: a scope per batch keeps a large
  // result from growing the runtime's handle space for good (17 MiB for
  // the values of 4,000,000 names).
  if (selected) {
    for (size_t first = 0; first < names.count;
         first += PropertyBatch::kCapacity) {
      size_t end = names.count - first > PropertyBatch::kCapacity
                       ? first + PropertyBatch::kCapacity
                       : names.count;
      Napi::HandleScope scope(env);
      PropertyBatch batch(env, values);
      // The batch's values first, then its properties: defining is most of
      // the work and goes through much of the runtime's memory, so values
      // made in one run find their entries and the copy still in the
      // nearest cache.
      for (size_t i = first; i < end; ++i) {
        const FrameVariable& variable = layout.lastNames[i];
        int64_t given = elementsGiven(variable, copy);
        bool added = given > 0 && elements + given <= kMaxResultElementCount;
        if (added) elements += given;
        names[i].value = added ? variableValue(env, variable, copy) : nullptr;
      }
      // Named by the request, which is the record's name (zero-terminated
      // by readNames) and lies beside its value.
      for (size_t i = first; i < end; ++i)
        if (names[i].value != nullptr)
          batch.add(names[i].bytes, names[i].value);
    }
  } else {
    const std::vector<FrameVariable>& variables = layout.variables;
    for (size_t at = 0; at < variables.size();) {
      Napi::HandleScope scope(env);
      PropertyBatch batch(env, values);
      for (; at < variables.size() && !batch.full(); ++at)
        if (variables[at].firstOfName)
          addValue(env, batch, variables[at], copy, elements);
    }
  }
  return telemetryResult(env, Napi::Number::New(env, choice.tick), values);
}

}  // namespace irsdk
