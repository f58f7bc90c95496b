// A small add-on that plays the simulator's part: it creates the named
// block and event, hands JavaScript the block's bytes, writable, over the
// shared memory itself, and signals the event for each published tick. One
// block and one event per process, which owns the names while it holds
// either. Every error carries a `code` (publisher_errors.h).
#include <napi.h>

#include <cstring>

#include "command_queue.h"
#include "command_queue_ops.h"
#include "data_event.h"
#include "publisher_errors.h"
#include "shared_block.h"

namespace {

using irsdk::publisher::DataEvent;
using irsdk::publisher::EventReset;
using irsdk::publisher::fail;
using irsdk::publisher::Failure;
using irsdk::publisher::failUsage;
using irsdk::publisher::SharedBlock;

constexpr const char kSizeUsage[] =
    "size must be a number of bytes up to 1 GiB";

irsdk::publisher::Ownership owner;
SharedBlock block;
bool blockExists = false;
DataEvent event;
bool eventExists = false;
// The ArrayBuffer last handed out, detached before its memory goes away.
Napi::Reference<Napi::ArrayBuffer> exposedBytes;

bool replaceRequested(const Napi::CallbackInfo& info, size_t index) {
  return info.Length() > index && info[index].ToBoolean().Value();
}

// The names are claimed by the first object this process makes and
// released with the last one it removes.
bool claimNames(Failure& failure) {
  return owner.held || irsdk::publisher::takeOwnership(owner, failure);
}

void releaseNamesIfUnused() {
  if (!blockExists && !eventExists) irsdk::publisher::releaseOwnership(owner);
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
      block.size == 0 ? Napi::ArrayBuffer::New(env, 0)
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
  constexpr const char kCall[] = "createBlock";
  size_t size = 0;
  if (!sizeArgument(info, size)) return failUsage(env, kCall, kSizeUsage);
  if (blockExists) return failUsage(env, kCall, "this process has a block");
  Failure failure;
  if (!claimNames(failure)) return fail(env, kCall, failure);
  if (!irsdk::publisher::createSharedBlock(size, replaceRequested(info, 1),
                                           owner, block, failure)) {
    releaseNamesIfUnused();
    return fail(env, kCall, failure);
  }
  blockExists = true;
  return exposeBytes(env);
}

// resizeBlock(size) -> a new ArrayBuffer; the previous one is detached.
Napi::Value resizeBlock(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  constexpr const char kCall[] = "resizeBlock";
  size_t size = 0;
  if (!sizeArgument(info, size)) return failUsage(env, kCall, kSizeUsage);
  if (!blockExists) return failUsage(env, kCall, "no block");
  withdrawBytes();
  Failure failure;
  if (!irsdk::publisher::resizeSharedBlock(block, size, failure))
    return fail(env, kCall, failure);
  return exposeBytes(env);
}

Napi::Value removeBlock(const Napi::CallbackInfo& info) {
  if (blockExists) {
    withdrawBytes();
    irsdk::publisher::removeSharedBlock(block);
    blockExists = false;
    releaseNamesIfUnused();
  }
  return info.Env().Undefined();
}

// The kinds of event createEvent makes, by the names JavaScript gives them.
struct EventKind {
  const char* name;
  EventReset reset;
};
constexpr EventKind kEventKinds[] = {
    {"auto", EventReset::automatic},
    {"manual", EventReset::manual},
    {"manualHeld", EventReset::manualHeld},
};

// createEvent(replace?, kind?): kind 'auto' (the default), 'manual' or
// 'manualHeld' (Windows; POSIX has one kind).
Napi::Value createEvent(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  constexpr const char kCall[] = "createEvent";
  const EventKind* kind = &kEventKinds[0];
  if (info.Length() > 1 && !info[1].IsUndefined()) {
    std::string name =
        info[1].IsString() ? info[1].As<Napi::String>().Utf8Value() : "";
    kind = nullptr;
    for (const EventKind& candidate : kEventKinds)
      if (name == candidate.name) kind = &candidate;
    if (kind == nullptr)
      return failUsage(env, kCall,
                       "kind must be 'auto', 'manual' or 'manualHeld'");
  }
  if (eventExists) return failUsage(env, kCall, "this process has an event");
  Failure failure;
  if (!claimNames(failure)) return fail(env, kCall, failure);
  if (!irsdk::publisher::createEvent(replaceRequested(info, 0), kind->reset,
                                     owner, event, failure)) {
    releaseNamesIfUnused();
    return fail(env, kCall, failure);
  }
  eventExists = true;
  return env.Undefined();
}

// signal(): a tick is published. Nothing without an event.
Napi::Value signalTick(const Napi::CallbackInfo& info) {
  if (eventExists) irsdk::publisher::signalEvent(event);
  return info.Env().Undefined();
}

Napi::Value removeEvent(const Napi::CallbackInfo& info) {
  if (eventExists) {
    irsdk::publisher::removeEvent(event);
    eventExists = false;
    releaseNamesIfUnused();
  }
  return info.Env().Undefined();
}

// objectNames() -> { mapping, event, queue, owner }: the names this
// process publishes and listens under.
Napi::Value objectNames(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  irsdk::publisher::ObjectNames names;
  Failure failure;
  if (!irsdk::publisher::objectNames(names, failure))
    return fail(env, "objectNames", failure);
  Napi::Object result = Napi::Object::New(env);
  result.Set("mapping", names.mapping);
  result.Set("event", names.event);
  result.Set("queue", names.queue);
  result.Set("owner", names.owner);
  return result;
}

// removeObjectsAtOwnNames(): what a test run left at names of its own.
Napi::Value removeObjectsAtOwnNames(const Napi::CallbackInfo& info) {
  irsdk::publisher::removeObjectsAtOwnNames();
  irsdk::publisher::removeQueueAtOwnNames();
  return info.Env().Undefined();
}

}  // namespace

NAPI_MODULE_INIT() {
  Napi::Object target(env, exports);
  target.Set("createBlock", Napi::Function::New(env, createBlock));
  target.Set("resizeBlock", Napi::Function::New(env, resizeBlock));
  target.Set("removeBlock", Napi::Function::New(env, removeBlock));
  target.Set("createEvent", Napi::Function::New(env, createEvent));
  target.Set("signal", Napi::Function::New(env, signalTick));
  target.Set("removeEvent", Napi::Function::New(env, removeEvent));
  target.Set("objectNames", Napi::Function::New(env, objectNames));
  target.Set("removeObjectsAtOwnNames",
             Napi::Function::New(env, removeObjectsAtOwnNames));
  target.Set("errorCodes", irsdk::publisher::errorCodes(env));
  irsdk::publisher::addCommandQueueFunctions(env, target);
  return exports;
}
