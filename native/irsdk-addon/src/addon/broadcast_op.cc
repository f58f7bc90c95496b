// broadcast(command, arg1, arg2?, arg3?): one command to the simulator,
// packed into the two words of its window message. How each command fills
// the words is decided here; lib/commands.js gives the commands names.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "../telemetry/layout.h"
#include "../telemetry/platform.h"
#include "../telemetry/telemetry_mapping.h"
#include "operation_lock.h"
#include "operations.h"
#include "status_messages.h"
#include "string_property.h"

namespace irsdk {

namespace {

// The commands whose lParam is not one whole 32-bit argument.
constexpr int64_t kSwitchCameraToPosition = 0;
constexpr int64_t kSwitchCameraToCar = 1;
constexpr int64_t kForceFeedback = 11;

constexpr std::string_view kNoListener =
    "No simulator is listening for commands.";
constexpr std::string_view kQueueFull = "Command queue full.";
constexpr std::string_view kSendFailed = "The command could not be sent.";

// The values a field takes, inclusive. A 16-bit or 32-bit field holds an
// argument whether the receiver reads it signed or unsigned.
struct Range {
  double min;
  double max;
  const char* text;
};
constexpr Range kCommandRange{0, 65535, "an integer from 0 to 65535"};
constexpr Range kHalfRange{-32768, 65535, "an integer from -32768 to 65535"};
constexpr Range kWholeRange{-2147483648.0, 4294967295.0,
                            "an integer from -2147483648 to 4294967295"};
// Applies to the value times 65536, rounded toward zero.
constexpr Range kFixedPointRange{-2147483648.0, 2147483647.0,
                                 "a number from -32768 up to 32768"};

enum class LParamShape { whole, halves, fixedPoint };

LParamShape lParamShapeOf(int64_t command) {
  if (command == kSwitchCameraToPosition || command == kSwitchCameraToCar)
    return LParamShape::halves;
  if (command == kForceFeedback) return LParamShape::fixedPoint;
  return LParamShape::whole;
}

bool isGiven(const Napi::CallbackInfo& info, size_t index) {
  return index < info.Length() && !info[index].IsUndefined();
}

bool refuse(Napi::Env env, bool wrongType, const char* name,
            const char* requirement) {
  std::string message =
      std::string("broadcast: ") + name + " must be " + requirement;
  if (wrongType)
    Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  else
    Napi::RangeError::New(env, message).ThrowAsJavaScriptException();
  return false;
}

// Reads argument `index` into `out`, 0 when it is optional and left out.
// Anything else than a number in range throws, naming the argument.
bool readArgument(const Napi::CallbackInfo& info, size_t index,
                  const char* name, const Range& range, bool optional,
                  LParamShape shape, int64_t& out) {
  Napi::Env env = info.Env();
  if (!isGiven(info, index)) {
    out = 0;
    return optional || refuse(env, true, name, range.text);
  }
  if (!info[index].IsNumber()) return refuse(env, true, name, range.text);
  double value = info[index].As<Napi::Number>().DoubleValue();
  if (shape == LParamShape::fixedPoint)
    value = std::trunc(value * 65536.0);
  else if (value != std::trunc(value))
    value = NAN;
  if (!(value >= range.min && value <= range.max))
    return refuse(env, false, name, range.text);
  out = static_cast<int64_t>(value);
  return true;
}

uint32_t low16(int64_t value) { return static_cast<uint32_t>(value) & 0xFFFF; }

// Why the command was not sent; empty when it was.
std::string_view sendFailure(uint32_t wParam, uint32_t lParam) {
  switch (platform::sendBroadcast(wParam, lParam)) {
    case platform::BroadcastResult::sent:
      return {};
    case platform::BroadcastResult::noListener:
      return kNoListener;
    case platform::BroadcastResult::queueFull:
      return kQueueFull;
    case platform::BroadcastResult::failed:
      break;
  }
  return kSendFailed;
}

}  // namespace

Napi::Value broadcast(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int64_t command = 0, arg1 = 0, arg2 = 0, arg3 = 0;
  if (!readArgument(info, 0, "command", kCommandRange, false,
                    LParamShape::whole, command) ||
      !readArgument(info, 1, "arg1", kHalfRange, false, LParamShape::whole,
                    arg1))
    return Napi::Value();
  LParamShape shape = lParamShapeOf(command);
  bool argumentsRead = false;
  switch (shape) {
    case LParamShape::halves:
      argumentsRead =
          readArgument(info, 2, "arg2", kHalfRange, true, shape, arg2) &&
          readArgument(info, 3, "arg3", kHalfRange, true, shape, arg3);
      break;
    case LParamShape::fixedPoint:
    case LParamShape::whole:
      argumentsRead =
          readArgument(
              info, 2, "arg2",
              shape == LParamShape::fixedPoint ? kFixedPointRange : kWholeRange,
              true, shape, arg2) &&
          (!isGiven(info, 3) ||
           refuse(env, true, "arg3",
                  "left out: only commands 0 and 1 take a third argument"));
      break;
  }
  if (!argumentsRead) return Napi::Value();

  uint32_t wParam = low16(command) | low16(arg1) << 16;
  uint32_t lParam = shape == LParamShape::halves
                        ? low16(arg2) | low16(arg3) << 16
                        : static_cast<uint32_t>(arg2);

  Napi::Object result = Napi::Object::New(env);
  std::string_view failure;
  {
    OperationLock lock(env);
    if (!lock.held()) return Napi::Value();
    if (!ensureMapped())
      failure = kNotAvailable;
    else if (!isConnected(telemetryMapping.view))
      failure = kNotConnected;
  }
  // Sent after the lock is let go: on Windows the broadcast runs the window
  // procedures of this thread's own windows (an Electron app's) at once.
  if (failure.empty()) failure = sendFailure(wParam, lParam);
  result.Set("success", Napi::Boolean::New(env, failure.empty()));
  if (!failure.empty()) setString(env, result, "message", failure);
  return result;
}

}  // namespace irsdk
