// The module's entry points. Registration attaches the functions, in their
// order, to each environment's exports and touches no telemetry state.
#include <napi.h>

#include "operations.h"

namespace {

// Most functions are the native operation itself; `make`, where set, makes
// the function the environment gets instead.
struct ExportedFunction {
  const char* name;
  Napi::Value (*operation)(const Napi::CallbackInfo&);
  Napi::Value (*make)(Napi::Env) = nullptr;
};

constexpr ExportedFunction kExports[] = {
    {"getStatus", irsdk::getStatus},
    {"start", irsdk::start},
    {"stop", irsdk::stop},
    {"getSnapshot", irsdk::getSnapshot},
    {"getAllVariables", irsdk::getAllVariables},
    {"getSessionInfo", irsdk::getSessionInfo},
    {"getTelemetry", irsdk::getTelemetry},
    {"readFrame", irsdk::readFrame, irsdk::exportReadFrame},
    {"getLayout", irsdk::getLayout},
    {"getSessionInfoVersion", irsdk::getSessionInfoVersion},
    {"broadcast", irsdk::broadcast},
    {"waitForData", nullptr, irsdk::exportWaitForData},
    {"openDataWaker", irsdk::openDataWaker},
};

}  // namespace

// Defines napi_register_module_v1 and node_api_module_get_api_version_v1;
// nothing registers from a static constructor.
NAPI_MODULE_INIT() {
  Napi::Object target(env, exports);
  for (const ExportedFunction& function : kExports)
    target.Set(function.name,
               function.make != nullptr
                   ? function.make(env)
                   : Napi::Function::New(env, function.operation));
  return exports;
}
