// A small add-on that plays the simulator's part: it creates the named
// block and event and hands JavaScript the block's bytes, writable, over
// the shared memory itself. One block and one event per process.
#include <napi.h>

#include "command_queue_ops.h"
#include "shared_block.h"

namespace {

using irsdk::publisher::SharedBlock;

SharedBlock block;
bool blockExists = false;
void* eventHandle = nullptr;
// The ArrayBuffer last handed out, detached before its memory goes away.
Napi::Reference<Napi::ArrayBuffer> exposedBytes;

bool replaceRequested(const Napi::CallbackInfo& info, size_t index) {
  return info.Length() > index && info[index].ToBoolean().Value();
}

Napi::Value fail(Napi::Env env, const std::string& message) {
  Napi::Error::New(env, message).ThrowAsJavaScriptException();
  return Napi::Value();
}

void withdrawBytes() {
  if (!exposedBytes.IsEmpty()) {
    Napi::ArrayBuffer bytes = exposedBytes.Value();
    if (!bytes.IsEmpty() && !bytes.IsDetached()) bytes.Detach();
    exposedBytes.Reset();
  }
}

Napi::Value exposeBytes(Napi::Env env) {
  Napi::ArrayBuffer bytes =
      block.size == 0
          ? Napi::ArrayBuffer::New(env, 0)
          : Napi::ArrayBuffer::New(env, block.base, block.size);
  exposedBytes = Napi::Reference<Napi::ArrayBuffer>::New(bytes, 0);
  return bytes;
}

bool sizeArgument(const Napi::CallbackInfo& info, size_t& size) {
  if (info.Length() < 1 || !info[0].IsNumber()) return false;
  double value = info[0].As<Napi::Number>().DoubleValue();
  if (!(value >= 0 && value <= 1u << 30)) return false;
  size = static_cast<size_t>(value);
  return true;
}

// createBlock(size, replace?) -> ArrayBuffer over the new block.
Napi::Value createBlock(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  size_t size = 0;
  if (!sizeArgument(info, size))
    return fail(env, "createBlock: size must be a number of bytes up to 1 GiB");
  if (blockExists) return fail(env, "createBlock: this process has a block");
  std::string error;
  if (!irsdk::publisher::createSharedBlock(size, replaceRequested(info, 1),
                                           block, error))
    return fail(env, "createBlock: " + error);
  blockExists = true;
  return exposeBytes(env);
}

// resizeBlock(size) -> a new ArrayBuffer; the previous one is detached.
Napi::Value resizeBlock(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  size_t size = 0;
  if (!sizeArgument(info, size))
    return fail(env, "resizeBlock: size must be a number of bytes up to 1 GiB");
  if (!blockExists) return fail(env, "resizeBlock: no block");
  withdrawBytes();
  std::string error;
  if (!irsdk::publisher::resizeSharedBlock(block, size, error))
    return fail(env, "resizeBlock: " + error);
  return exposeBytes(env);
}

Napi::Value removeBlock(const Napi::CallbackInfo& info) {
  if (blockExists) {
    withdrawBytes();
    irsdk::publisher::removeSharedBlock(block);
    blockExists = false;
  }
  return info.Env().Undefined();
}

Napi::Value createEvent(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (eventHandle != nullptr) return fail(env, "createEvent: this process has an event");
  std::string error;
  if (!irsdk::publisher::createEvent(replaceRequested(info, 0), eventHandle,
                                     error))
    return fail(env, "createEvent: " + error);
  return env.Undefined();
}

Napi::Value removeEvent(const Napi::CallbackInfo& info) {
  if (eventHandle != nullptr) irsdk::publisher::removeEvent(eventHandle);
  return info.Env().Undefined();
}

}  // namespace

NAPI_MODULE_INIT() {
  Napi::Object target(env, exports);
  target.Set("createBlock", Napi::Function::New(env, createBlock));
  target.Set("resizeBlock", Napi::Function::New(env, resizeBlock));
  target.Set("removeBlock", Napi::Function::New(env, removeBlock));
  target.Set("createEvent", Napi::Function::New(env, createEvent));
  target.Set("removeEvent", Napi::Function::New(env, removeEvent));
  irsdk::publisher::addCommandQueueFunctions(env, target);
  return exports;
}
