// Values keyed by variable names, made own data properties of their object.
// A name comes from the block or a file, which anyone may write: setting a
// property named "__proto__" would replace the object's prototype instead
// of adding a value, and a setter that the host put on Object.prototype
// would run for its name. Defining never looks up the prototype chain.
#pragma once

#include <napi.h>

#include <cstddef>

namespace irsdk {

// Up to kCapacity values, defined on the object together when the batch
// goes out of scope: one call per batch costs less than one per value, and
// a batch on the stack allocates nothing. A failure becomes the pending
// exception, as every Node-API failure of the module does.
class PropertyBatch {
 public:
  static constexpr size_t kCapacity = 64;

  PropertyBatch(napi_env env, napi_value object) : env_(env), object_(object) {}
  PropertyBatch(const PropertyBatch&) = delete;
  PropertyBatch& operator=(const PropertyBatch&) = delete;
  ~PropertyBatch() {
    if (count_ > 0 &&
        napi_define_properties(env_, object_, count_, entries_) != napi_ok)
      Napi::Error::New(env_).ThrowAsJavaScriptException();
  }

  bool full() const { return count_ == kCapacity; }

  // Only while not full. `name` is zero-terminated and lives as long as the
  // batch.
  void add(const char* name, napi_value value) {
    napi_property_descriptor& entry = entries_[count_++];
    entry = {};
    entry.utf8name = name;
    entry.value = value;
    entry.attributes = napi_default_jsproperty;
  }

 private:
  napi_env env_;
  napi_value object_;
  napi_property_descriptor entries_[kCapacity];
  size_t count_ = 0;
};

}  // namespace irsdk
