// Setting a string property without a second copy of the string.
#pragma once

#include <napi.h>

#include <string_view>

namespace irsdk {

// node-addon-api's Object::Set(name, value) passes a Napi::String through
// Value::From, which takes anything convertible to std::string for text: it
// reads the string back out (napi_get_value_string_utf8) and makes a second
// one. As a Napi::Value the string is set as it is.
inline void setString(Napi::Env env, Napi::Object object, const char* name,
                      std::string_view text) {
  object.Set(name, static_cast<Napi::Value>(
                       Napi::String::New(env, text.data(), text.size())));
}

}  // namespace irsdk
