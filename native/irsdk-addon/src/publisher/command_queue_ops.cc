// The publisher's functions for the command listener: create it, take what
// has arrived, remove it. One listener per process.
#include "command_queue_ops.h"

#include "command_queue.h"
#include "publisher_errors.h"

namespace irsdk::publisher {

namespace {

// Null means there is no listener. The create call fills it only on success and the remove call
// nulls it through its reference parameter, so a failed create can be tried again.
void* queueHandle = nullptr;

// createCommandQueue(replace?)
Napi::Value createCommandQueueFunction(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  constexpr const char kCall[] = "createCommandQueue";
  // Checked before anything is made: a second create would overwrite the handle, and the first
  // listener could no longer be closed.
  if (queueHandle != nullptr)
    return failUsage(env, kCall, "this process has a command queue");
  bool replace = info.Length() > 0 && info[0].ToBoolean().Value();
  Failure failure;
  if (!createCommandQueue(replace, queueHandle, failure))
    return fail(env, kCall, failure);
  return env.Undefined();
}

// receiveCommands() -> [wParam, lParam, wParam, lParam, ...], oldest first.
Napi::Value receiveCommandsFunction(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array words = Napi::Array::New(env);
  // Without a listener the result is an empty array, the same as when nothing has arrived, and no
  // error.
  if (queueHandle == nullptr) return words;
  uint32_t at = 0;
  for (const ReceivedCommand& command : receiveCommands(queueHandle)) {
    // Two entries per command, so the second command sits at indices 2 and 3. The words stay
    // unsigned: 0xFFFFFFFF arrives as 4294967295, not -1.
    words.Set(at++, Napi::Number::New(env, command.wParam));
    words.Set(at++, Napi::Number::New(env, command.lParam));
  }
  return words;
}

Napi::Value removeCommandQueueFunction(const Napi::CallbackInfo& info) {
  if (queueHandle != nullptr) removeCommandQueue(queueHandle);
  return info.Env().Undefined();
}

}  // namespace

void addCommandQueueFunctions(Napi::Env env, Napi::Object target) {
  target.Set("createCommandQueue",
             Napi::Function::New(env, createCommandQueueFunction));
  target.Set("receiveCommands",
             Napi::Function::New(env, receiveCommandsFunction));
  target.Set("removeCommandQueue",
             Napi::Function::New(env, removeCommandQueueFunction));
}

}  // namespace irsdk::publisher
