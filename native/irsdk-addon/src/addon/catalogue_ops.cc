// getAllVariables and getSessionInfo: what the block publishes besides the
// live values, read straight from the table and the session region. Every
// text is copied out of the block before a string is made from it.
#include "../telemetry/catalogue_walk.h"
#include "../telemetry/layout.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "string_property.h"

namespace irsdk {

namespace {

// A session copy larger than this is given back after the call, so that one
// hostile length does not pin its size for the life of the process.
constexpr size_t kKeptSessionCopy = 4 << 20;

// Makes one catalogue element per record, as the walk hands out its fields.
struct CatalogueBuilder {
  Napi::Env env;
  Napi::Array result;
  Napi::Object entry;

  void begin(int32_t) { entry = Napi::Object::New(env); }
  void text(const char* property, std::string_view text) {
    setString(env, entry, property, text);
  }
  void count(int32_t count) {
    entry.Set("count", Napi::Number::New(env, count));
  }
  void type(std::string_view name) { setString(env, entry, "type", name); }
  void end(int32_t ordinal) {
    result.Set(static_cast<uint32_t>(ordinal), entry);
  }
};

}  // namespace

Napi::Value getAllVariables(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array result = Napi::Array::New(env);
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  if (ensureMapped()) {
    CatalogueBuilder builder{env, result, Napi::Object()};
    walkCatalogue(telemetryMapping.view, telemetryMapping.fieldCopy, builder);
  }
  return result;
}

Napi::Value getSessionInfo(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  OperationLock lock(env);
  if (!lock.held()) return Napi::Value();

  std::string_view text;
  std::vector<char>& copy = telemetryMapping.sessionCopy;
  if (ensureMapped()) copySessionInfo(telemetryMapping.view, copy, text);
  // Taken whole: zero bytes inside the region are part of the string.
  Napi::String string =
      Napi::String::New(env, text.data() ? text.data() : "", text.size());
  if (copy.capacity() > kKeptSessionCopy) std::vector<char>().swap(copy);
  return string;
}

}  // namespace irsdk
