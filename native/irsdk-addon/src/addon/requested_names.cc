#include "requested_names.h"

#include <cstring>

#include "property_batch.h"
#include "run_scope.h"
#include "thrown_errors.h"

namespace irsdk {

bool readNames(Napi::Env env, Napi::Value argument, const char* message,
               NameList& names, napi_value kept) {
  constexpr uint32_t kNamesPerScope = PropertyBatch::kCapacity;
  if (!argument.IsArray()) {
    throwTypeError(env, message);
    return false;
  }
  Napi::Array array = argument.As<Napi::Array>();
  uint32_t length = array.Length();
  for (uint32_t first = 0; first < length; first += kNamesPerScope) {
    // A name's handle is needed only until its bytes are copied (a call of
    // 4,000,000 names kept 31 MiB of handle space without a scope per run).
    RunScope scope(env, length, kNamesPerScope);
    uint32_t end =
        length - first > kNamesPerScope ? first + kNamesPerScope : length;
    for (uint32_t i = first; i < end; ++i) {
      Napi::Value name = array.Get(i);
      if (name.IsEmpty() || !name.IsString()) {
        if (!env.IsExceptionPending()) throwTypeError(env, message);
        return false;
      }
      if (names.count >= NameList::kOnStack) names.more.emplace_back();
      RequestedName& entry = names[names.count++];
      std::memset(entry.bytes, 0, kNameWidth);  // padded: compared by words
      if (napi_get_value_string_utf8(env, name, entry.bytes, sizeof entry.bytes,
                                     &entry.length) != napi_ok ||
          (kept != nullptr &&
           napi_set_element(env, kept, i, name) != napi_ok)) {
        if (!env.IsExceptionPending())
          Napi::Error::New(env).ThrowAsJavaScriptException();
        return false;
      }
    }
  }
  return true;
}

}  // namespace irsdk
