// getTelemetry, readFrame, getLayout and getSessionInfoVersion: every
// variable of one tick, as values or as the frame's own bytes. Values are
// made from a private copy of the frame, never from the live block.
#include <cstring>
#include <string>
#include <vector>

#include "../telemetry/frame_copy.h"
#include "../telemetry/frame_layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"

namespace irsdk {

namespace {

// A requested name as UTF-8. Room for more than a name field holds, so a
// longer name shows as too long instead of being cut to a prefix.
struct RequestedName {
  // The conversion writes at most 39 bytes and a zero into these 40 (kNameWidth is 32) and reports
  // the bytes written. A 50-byte name therefore comes out with a length above 32, even if a
  // multi-byte character at the cut is dropped whole, and resolveNames treats it as unknown.
  char bytes[kNameWidth + 8];
  size_t length = 0;
};
constexpr size_t kNamesOnStack = 64;

// The first 64 names need no heap allocation and later ones go to the vector, so index 70 is
// more[6]. A reference to an entry in the vector lasts only until the next one is appended.
struct NameList {
  RequestedName onStack[kNamesOnStack];
  std::vector<RequestedName> more;
  size_t count = 0;
  RequestedName& operator[](size_t i) {
    return i < kNamesOnStack ? onStack[i] : more[i - kNamesOnStack];
  }
};

// The empty value returned means an exception is pending, so callers return at once and JavaScript
// sees the throw.
Napi::Value throwTypeError(Napi::Env env, const char* message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return Napi::Value();
}

// Reads getTelemetry's argument before the lock is taken: the array's
// getters are JavaScript and may call back into the module. False, with
// an exception pending, when it is not an array of strings.
bool readNames(Napi::Env env, Napi::Value argument, NameList& names) {
  if (!argument.IsArray()) {
    throwTypeError(env, "getTelemetry: names must be an array of strings");
    return false;
  }
  Napi::Array array = argument.As<Napi::Array>();
  // The length is read once. If a getter shortens the array meanwhile, the missing elements read
  // as undefined and fail the string test below.
  uint32_t length = array.Length();
  for (uint32_t i = 0; i < length; ++i) {
    Napi::Value name = array.Get(i);
    if (name.IsEmpty() || !name.IsString()) {
      // A getter that threw has left its own exception pending, and that one reaches the caller
      // instead of the TypeError.
      if (!env.IsExceptionPending())
        throwTypeError(env, "getTelemetry: names must be an array of strings");
      return false;
    }
    // The slot must exist before it is indexed: with count at 64, this creates more[0], which the
    // next line then refers to.
    if (names.count >= kNamesOnStack) names.more.emplace_back();
    RequestedName& entry = names[names.count++];
    if (napi_get_value_string_utf8(env, name, entry.bytes, sizeof entry.bytes,
                                   &entry.length) != napi_ok) {
      Napi::Error::New(env).ThrowAsJavaScriptException();
      return false;
    }
  }
  return true;
}

// One element of a frame copy whose bounds the caller has checked.
Napi::Value elementValue(Napi::Env env, int32_t type, const BlockView& frame,
                         int64_t at) {
  // Types 0 to 4 have their own case and any other number is read as an eight-byte double, so a
  // variable of kind Nulls must not get here; variableValue answers those itself.
  switch (type) {
    case 0: {
      signed char byte = 0;
      load(frame, at, byte);
      return Napi::Number::New(env, byte);
    }
    case 1: {
      unsigned char byte = 0;
      load(frame, at, byte);
      return Napi::Boolean::New(env, byte != 0);
    }
    case 2: {
      int32_t integer = 0;
      load(frame, at, integer);
      return Napi::Number::New(env, integer);
    }
    case 3: {  // masks of flags: all 32 bits, unsigned
      uint32_t bits = 0;
      load(frame, at, bits);
      // Unsigned keeps a mask with its top bit set positive: 0x80000000 becomes 2147483648, not
      // -2147483648.
      return Napi::Number::New(env, bits);
    }
    case 4: {
      float single = 0;
      load(frame, at, single);
      // Widening to a JavaScript number is exact, so a float holding 0.1 shows as
      // 0.10000000149011612.
      return Napi::Number::New(env, single);
    }
    default: {
      double value = 0;
      load(frame, at, value);
      return Napi::Number::New(env, value);
    }
  }
}

// Elements the variable adds to a result from this frame; 0 when it is
// left out.
int64_t elementsGiven(const FrameVariable& variable, const BlockView& frame) {
  // Nulls need no bytes from the frame, so they count whatever its size. Values are given whole or
  // not at all: an array ending at byte 408 of a 400-byte frame adds 0, not its first elements.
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

Napi::Value variableValue(Napi::Env env, const FrameVariable& variable,
                          const BlockView& frame) {
  bool nulls = variable.kind == FrameVariable::Kind::Nulls;
  // A count of 1 gives the bare value, not an array of one.
  if (variable.count == 1)
    return nulls ? env.Null()
                 : elementValue(env, variable.type, frame, variable.dataOffset);
  Napi::Array array = Napi::Array::New(env, variable.count);
  // The width is 64 bits so that the offset sum below is too. With a data offset of 100 and a
  // width of 4, element 3 is read at 112.
  int64_t width = static_cast<int64_t>(elementWidth(variable.type));
  for (int32_t i = 0; i < variable.count; ++i)
    array.Set(static_cast<uint32_t>(i),
              nulls ? env.Null()
                    : elementValue(env, variable.type, frame,
                                   variable.dataOffset + width * i));
  return array;
}

// Sets the variable on `values` unless it is left out or would take the
// result past its element limit.
void addValue(Napi::Env env, Napi::Object values, const FrameVariable& variable,
              const BlockView& frame, int64_t& elements) {
  int64_t given = elementsGiven(variable, frame);
  // The limit is tested before any value is made, and a variable that does not fit is skipped
  // without ending the result: with 10 elements left, an array of 12 is dropped and a single value
  // after it still goes in.
  if (given == 0 || elements + given > kMaxResultElementCount) return;
  elements += given;
  values.Set(variable.name, variableValue(env, variable, frame));
}

Napi::Object telemetryResult(Napi::Env env, Napi::Value tick,
                             Napi::Object values) {
  Napi::Object result = Napi::Object::New(env);
  result.Set("tick", tick);
  result.Set("values", values);
  return result;
}

// The ordinals of the requested names in the current layout, each record
// compared with the live table first; a record that changed makes the
// table be parsed again and the names resolved anew.
void resolveNames(FrameLayout& layout, const BlockView& view, NameList& names,
                  std::vector<size_t>& ordinals) {
  // The number of passes is bounded so that a table that keeps changing cannot hold the call, and
  // the lock with it, indefinitely.
  for (int pass = 0; pass < 3; ++pass) {
    // Ordinals from an earlier pass number the records of the table before it was parsed again, so
    // they are thrown away.
    ordinals.clear();
    bool reparsed = false;
    for (size_t i = 0; i < names.count && !reparsed; ++i) {
      RequestedName& name = names[i];
      size_t ordinal = 0;
      if (name.length > kNameWidth ||
          !findFrameVariable(layout, std::string_view(name.bytes, name.length),
                             ordinal)) {
        // An unknown name is no error. The placeholder keeps one ordinal per name, and the copy
        // and the conversion both skip it, so the name is simply absent from the values.
        ordinals.push_back(SIZE_MAX);
        continue;
      }
      reparsed = !verifyRecord(layout, view, ordinal);
      ordinals.push_back(ordinal);
    }
    if (!reparsed) return;
  }
}

}  // namespace

// The names are read first, then under one lock the layout is refreshed, the names resolved, the
// bytes copied and the values made. The ordinals and offsets hold only for the layout they were
// taken from, so the lock must span all of these steps.
Napi::Value getTelemetry(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  NameList names;
  // No argument or undefined asks for every variable. Null counts as a selection and fails in
  // readNames with a TypeError.
  bool selected = info.Length() > 0 && !info[0].IsUndefined();
  if (selected && !readNames(env, info[0], names)) return Napi::Value();

  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  Napi::Object values = Napi::Object::New(env);
  if (!ensureMapped()) return telemetryResult(env, env.Null(), values);
  const BlockView& view = telemetryMapping.view;
  FrameLayout& layout = telemetryMapping.frameLayout;

  std::vector<size_t> ordinals;
  if (selected) {
    // resolveNames verifies each record it finds, so this refresh can take the per-call bound
    // where the other branch passes INT32_MAX.
    refreshLayout(layout, view, kRecordsVerifiedPerCall);
    resolveNames(layout, view, names, ordinals);
  } else {
    refreshLayout(layout, view, INT32_MAX);  // every record it reads
  }
  // The buffer stays with the layout and is only grown here, so it may hold bytes of earlier
  // frames. It gets its size before the copy because the callbacks write straight into it.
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
          for (size_t ordinal : ordinals) {
            if (ordinal == SIZE_MAX) continue;
            const FrameVariable& variable = layout.variables[ordinal];
            // addValue repeats this test against choice.length, so a variable whose bytes were not
            // copied is not converted from stale ones.
            if (variable.kind == FrameVariable::Kind::Values &&
                variable.end <= length)
              std::memcpy(frame.data() + variable.dataOffset,
                          live + variable.dataOffset,
                          static_cast<size_t>(variable.end -
                                              variable.dataOffset));
          }
        },
        choice);
  } else {
    outcome = copyNewestFrame(
        view, layout, frame.size(),
        [&](const unsigned char* live, int32_t length) {
          // An empty vector may have a null data pointer, which memcpy must not be given even for
          // zero bytes.
          if (length > 0) std::memcpy(frame.data(), live, length);
        },
        choice);
  }
  if (outcome != FrameCopyOutcome::Copied)
    return telemetryResult(env, env.Null(), values);

  // The view ends at this frame's length, not at the buffer's size, which may be larger;
  // elementsGiven relies on that to leave out variables past the end.
  BlockView copy{frame.data(), static_cast<size_t>(choice.length)};
  int64_t elements = 0;
  if (selected) {
    // Values are added in the order requested, which decides what is left out once the element
    // limit is near. A name given twice sets the same property again and counts its elements
    // twice.
    for (size_t ordinal : ordinals)
      if (ordinal != SIZE_MAX)
        addValue(env, values, layout.variables[ordinal], copy, elements);
  } else {
    for (const FrameVariable& variable : layout.variables)
      if (variable.firstOfName) addValue(env, values, variable, copy, elements);
  }
  return telemetryResult(env, Napi::Number::New(env, choice.tick), values);
}

// Copies the newest frame straight into the caller's array, with no buffer in between, and returns
// its tick, length and layout id. Null means there was no mapping or no frame could be copied.
Napi::Value readFrame(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  napi_typedarray_type type = napi_int8_array;
  size_t capacity = 0;
  void* target = nullptr;
  // The capacity comes back in elements, which equals bytes only for a one-byte type: a
  // Float64Array of 10 would report 10, not 80. The pointer already includes the view's offset
  // into its ArrayBuffer.
  if (info.Length() < 1 ||
      napi_get_typedarray_info(env, info[0], &type, &capacity, &target,
                               nullptr, nullptr) != napi_ok ||
      type != napi_uint8_array)
    return throwTypeError(env, "readFrame: the target must be a Uint8Array");

  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();
  if (!ensureMapped()) return env.Null();
  const BlockView& view = telemetryMapping.view;
  FrameLayout& layout = telemetryMapping.frameLayout;
  refreshLayout(layout, view, kRecordsVerifiedPerCall);

  FrameChoice choice;
  FrameCopyOutcome outcome = copyNewestFrame(
      view, layout, capacity,
      [&](const unsigned char* live, int32_t length) {
        if (length > 0) std::memcpy(target, live, length);
      },
      choice);
  // Here choice.length is the size required, not a length copied. It is also set as a number on
  // the error, so a caller can allocate that much and try again without parsing the message.
  if (outcome == FrameCopyOutcome::TooSmall) {
    std::string message = "readFrame: the target needs at least " +
                          std::to_string(choice.length) + " bytes";
    Napi::Error error = Napi::RangeError::New(env, message);
    error.Set("needed", Napi::Number::New(env, choice.length));
    error.ThrowAsJavaScriptException();
    return Napi::Value();
  }
  if (outcome != FrameCopyOutcome::Copied) return env.Null();

  Napi::Object result = Napi::Object::New(env);
  result.Set("tick", Napi::Number::New(env, choice.tick));
  result.Set("length", Napi::Number::New(env, choice.length));
  // This is the same id that getLayout returns, so a caller can tell whether the offsets it holds
  // belong to these bytes.
  result.Set("layoutId", Napi::Number::New(env, layout.layoutId));
  return result;
}

// Lists each record of the table, including those with repeated names and those getTelemetry
// leaves out, in table order. Offsets count from the start of the frame, as in the bytes readFrame
// gives.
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
    // The stored length is passed, so the name does not depend on a terminating zero.
    entry.Set("name",
              Napi::String::New(env, variable.name, variable.nameLength));
    entry.Set("type", Napi::String::New(env, type.data(), type.size()));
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
  // The header is read only once the mapping is there. This one field needs neither the layout nor
  // a frame copy, and a failed load gives null just as a missing mapping does.
  if (!ensureMapped() ||
      !loadHeaderField(telemetryMapping.view,
                       offsetof(TelemetryHeader, sessionInfoUpdate), version))
    return env.Null();
  return Napi::Number::New(env, version);
}

}  // namespace irsdk
