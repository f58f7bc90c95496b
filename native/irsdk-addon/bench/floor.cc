// The benchmark's floor: for each measured operation, a function that makes
// the same JavaScript result as irsdk.node, with the same Node-API calls in
// the same order, from values loaded beforehand into private memory. It has
// no block, no lock, no index and no lookups, so its time is what the
// runtime needs to build the values at all.
#include <napi.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

// load copies one sample of each result out of JavaScript into plain C++ strings, numbers and
// vectors, and the get functions turn that copy back into new JavaScript values through
// node-addon-api's classes. load fills a local FloorData and moves it into the shared floorData
// only after all input is accepted, so a rejected load leaves the earlier values in place. Before
// the first successful load the getters work from the defaults: false flags, an empty data object,
// an empty list and an empty string. No Napi value is stored, so floorData does not depend on
// handle scopes.
struct Element {
  enum class Kind { Null, Boolean, Number } kind = Kind::Null;
  double number = 0;
};

// One property of the snapshot's data object, in order.
struct SnapshotEntry {
  // Differs from Element's kinds: an entry can be an array but not a boolean, while an element can
  // be a boolean but not an array.
  enum class Kind { Number, Null, Array } kind = Kind::Null;
  std::string name;
  double number = 0;
  std::vector<Element> elements;
};

struct VariableEntry {
  std::string name;
  std::string description;
  std::string unit;
  // A whole number, unlike the double in floor.c; load converts with Int32Value, so 2.9 would be
  // stored as 2.
  int32_t count = 0;
  std::string type;
};

struct FloorData {
  bool available = false;
  bool connected = false;
  // Kept apart from message, since an empty text cannot tell a missing property from an empty one.
  bool hasMessage = false;
  std::string message;
  std::vector<SnapshotEntry> snapshot;
  std::vector<VariableEntry> variables;
  std::string sessionInfo;
};

// One environment per benchmark process, so one set of values.
FloorData floorData;

// Leaves a TypeError pending and returns an empty value; the caller has to return it at once so
// that JavaScript sees the error.
Napi::Value fail(Napi::Env env, const char* message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return Napi::Value();
}

// A missing property or one of another type gives empty text, not an error and not a conversion to
// string.
std::string stringProperty(Napi::Object object, const char* key) {
  Napi::Value value = object.Get(key);
  return value.IsString() ? value.As<Napi::String>().Utf8Value() : "";
}

// Sets kind and number together, relying on their order in Element. On an unsupported value it
// returns false and leaves element untouched.
bool loadElement(Napi::Value value, Element& element) {
  if (value.IsNull()) {
    element = {Element::Kind::Null, 0};
  } else if (value.IsBoolean()) {
    element = {Element::Kind::Boolean,
               value.As<Napi::Boolean>().Value() ? 1.0 : 0.0};
  } else if (value.IsNumber()) {
    element = {Element::Kind::Number, value.As<Napi::Number>().DoubleValue()};
  } else {
    return false;
  }
  return true;
}

// Appends to out in the order of the property names, which getSnapshot repeats. On false, out
// still holds the entries read so far; load then drops them with its local data.
bool loadSnapshot(Napi::Object data, std::vector<SnapshotEntry>& out) {
  Napi::Array names = data.GetPropertyNames();
  for (uint32_t i = 0; i < names.Length(); ++i) {
    SnapshotEntry entry;
    entry.name = names.Get(i).As<Napi::String>().Utf8Value();
    Napi::Value value = data.Get(entry.name);
    if (value.IsNumber()) {
      entry.kind = SnapshotEntry::Kind::Number;
      entry.number = value.As<Napi::Number>().DoubleValue();
    } else if (value.IsNull()) {
      entry.kind = SnapshotEntry::Kind::Null;
    } else if (value.IsArray()) {
      entry.kind = SnapshotEntry::Kind::Array;
      Napi::Array array = value.As<Napi::Array>();
      // Creates all elements as Null first, so loadElement can fill each one in place by
      // reference.
      entry.elements.resize(array.Length());
      for (uint32_t e = 0; e < array.Length(); ++e)
        if (!loadElement(array.Get(e), entry.elements[e])) return false;
    } else {
      return false;
    }
    // Moving hands over the element vector's storage, so a long array is not copied.
    out.push_back(std::move(entry));
  }
  return true;
}

// load({ status, snapshotData, variables, sessionInfo }): the results to
// rebuild, as irsdk.node gives them (the snapshot without its timestamp,
// the session text as a Buffer of its bytes).
Napi::Value load(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject())
    return fail(env, "load: expected an object");
  Napi::Object source = info[0].As<Napi::Object>();
  FloorData data;

  Napi::Value status = source.Get("status");
  if (!status.IsObject()) return fail(env, "load: status must be an object");
  Napi::Object statusObject = status.As<Napi::Object>();
  // ToBoolean follows JavaScript's truthiness, so a missing property counts as false and a nonzero
  // number as true.
  data.available = statusObject.Get("available").ToBoolean().Value();
  data.connected = statusObject.Get("connected").ToBoolean().Value();
  data.hasMessage = statusObject.Has("message");
  data.message = stringProperty(statusObject, "message");

  Napi::Value snapshot = source.Get("snapshotData");
  if (!snapshot.IsObject() ||
      !loadSnapshot(snapshot.As<Napi::Object>(), data.snapshot))
    return fail(env, "load: snapshotData must hold numbers, nulls and arrays");

  Napi::Value variables = source.Get("variables");
  if (!variables.IsArray()) return fail(env, "load: variables must be an array");
  Napi::Array list = variables.As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); ++i) {
    Napi::Value item = list.Get(i);
    if (!item.IsObject()) return fail(env, "load: a variable must be an object");
    Napi::Object variable = item.As<Napi::Object>();
    // The values fill VariableEntry by position. Four of the five fields are strings, so
    // reordering the struct without this list could swap texts and still compile.
    data.variables.push_back(
        {stringProperty(variable, "name"), stringProperty(variable, "description"),
         stringProperty(variable, "unit"),
         variable.Get("count").ToNumber().Int32Value(),
         stringProperty(variable, "type")});
  }

  Napi::Value session = source.Get("sessionInfo");
  if (!session.IsBuffer()) return fail(env, "load: sessionInfo must be a Buffer");
  Napi::Buffer<char> bytes = session.As<Napi::Buffer<char>>();
  // Copies the bytes by length, so NUL bytes are kept and the Buffer may be collected afterwards.
  data.sessionInfo.assign(bytes.Data(), bytes.Length());

  // Replaces the whole set in one step, so a second load leaves nothing of the first behind.
  floorData = std::move(data);
  return env.Undefined();
}

// The calls below mirror the module's operations one for one; only where
// the values come from differs.

Napi::Value getStatus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  result.Set("available", Napi::Boolean::New(env, floorData.available));
  result.Set("connected", Napi::Boolean::New(env, floorData.connected));
  // c_str() passes no length, so the runtime finds the end by the terminator, whereas the texts in
  // getAllVariables go with their sizes.
  if (floorData.hasMessage)
    result.Set("message", Napi::String::New(env, floorData.message.c_str()));
  return result;
}

Napi::Value elementValue(Napi::Env env, const Element& element) {
  switch (element.kind) {
    case Element::Kind::Number:
      return Napi::Number::New(env, element.number);
    case Element::Kind::Boolean:
      return Napi::Boolean::New(env, element.number != 0);
    default:
      return env.Null();
  }
}

Napi::Value makeArray(Napi::Env env, const std::vector<Element>& elements) {
  Napi::Array array = Napi::Array::New(env, elements.size());
  // IsEmpty means that there is no handle because creation failed, not that the array has no
  // elements. An empty vector passes this check and gives an empty JavaScript array.
  if (array.IsEmpty()) return array;
  for (size_t i = 0; i < elements.size(); ++i)
    array.Set(static_cast<uint32_t>(i), elementValue(env, elements[i]));
  return array;
}

Napi::Value getSnapshot(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  // Whole seconds since the epoch, so the result in milliseconds ends in 000: 1700000000 becomes
  // 1700000000000.
  double seconds = static_cast<double>(static_cast<int64_t>(std::time(nullptr)));
  result.Set("timestamp", Napi::Number::New(env, seconds * 1000));
  Napi::Object data = Napi::Object::New(env);
  for (const SnapshotEntry& entry : floorData.snapshot) {
    // Points into floorData, not into a copy, because the loop takes each entry by reference.
    const char* name = entry.name.c_str();
    switch (entry.kind) {
      case SnapshotEntry::Kind::Number:
        data.Set(name, Napi::Number::New(env, entry.number));
        break;
      case SnapshotEntry::Kind::Null:
        data.Set(name, env.Null());
        break;
      case SnapshotEntry::Kind::Array: {
        Napi::Value array = makeArray(env, entry.elements);
        // makeArray never returns null, so the property is set; IsNull still asks the runtime for
        // the value's type, and that call belongs to the measured work.
        if (!array.IsNull()) data.Set(name, array);
        break;
      }
    }
  }
  result.Set("data", data);
  return result;
}

Napi::Value getAllVariables(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array result = Napi::Array::New(env);
  // Serves as the array index, so the result keeps the order in which load read the variables.
  uint32_t i = 0;
  for (const VariableEntry& variable : floorData.variables) {
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("name", Napi::String::New(env, variable.name.data(),
                                        variable.name.size()));
    entry.Set("description",
              Napi::String::New(env, variable.description.data(),
                                variable.description.size()));
    entry.Set("unit", Napi::String::New(env, variable.unit.data(),
                                        variable.unit.size()));
    entry.Set("count", Napi::Number::New(env, variable.count));
    entry.Set("type", Napi::String::New(env, variable.type.data(),
                                        variable.type.size()));
    result.Set(i++, entry);
  }
  return result;
}

Napi::Value getSessionInfo(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  // A reference, so that the time covers creating the JavaScript string and not a copy of the
  // std::string first.
  const std::string& text = floorData.sessionInfo;
  return Napi::String::New(env, text.data(), text.size());
}

}  // namespace

NAPI_MODULE_INIT() {
  // Wraps the existing exports handle and makes no new object, so each Set below lands on exports
  // itself.
  Napi::Object target(env, exports);
  target.Set("load", Napi::Function::New(env, load));
  target.Set("getStatus", Napi::Function::New(env, getStatus));
  target.Set("getSnapshot", Napi::Function::New(env, getSnapshot));
  target.Set("getAllVariables", Napi::Function::New(env, getAllVariables));
  target.Set("getSessionInfo", Napi::Function::New(env, getSessionInfo));
  return exports;
}
