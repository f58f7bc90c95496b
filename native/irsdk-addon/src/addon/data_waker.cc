// openDataWaker(onData): a native thread that waits for each new tick and
// calls onData(signalled) on the JavaScript thread through a thread-safe
// function, until the returned close() is called; `signalled` says whether
// the publisher's signal brought the tick (false when the wait's tick period
// bound or its first look found it). The only thread the module starts,
// and only when asked.
//
// Calls are coalesced: at most one is queued at a time, and a tick that
// comes while one is queued is covered by it. The thread stops at close(),
// when its environment is torn down (a cleanup hook) and when the process
// exits (an exit handler: Node runs no cleanup hook of the main thread on
// process.exit), and each time it is joined before anything it uses goes
// away; it never unmaps the block, which every environment shares.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "../telemetry/data_wait.h"
#include "../telemetry/telemetry_mapping.h"
#include "operations.h"

namespace irsdk {

namespace {

// A wait of the thread lasts at most this long before it looks at its
// flag without being woken; it is woken at close, so this plays no part
// but as a backstop.
constexpr double kThreadWaitMs = 60000;

// How long the thread sleeps on mappingLock between two looks at its flag.
constexpr auto kLockSlice = std::chrono::milliseconds(10);

struct Waker {
  napi_env env = nullptr;
  napi_threadsafe_function call = nullptr;
  napi_ref closer = nullptr;  // close(), kept alive while the thread runs
  std::thread thread;
  std::atomic<bool> closed{false};
  std::atomic<bool> queued{false};     // a call of onData waits to run
  std::atomic<bool> signalled{false};  // of the newest tick
  bool joined = false;                 // touched on the JavaScript thread only
  SeenTick seen;                       // touched by the waker thread only
};

// The wakers whose thread runs, for the exit handler. Never destroyed: the
// handler may run while the process's statics are being destroyed.
struct Running {
  std::mutex lock;
  std::vector<Waker*> wakers;
  bool exitHandlerAdded = false;
};
Running& running() {
  static Running* const instance = new Running;
  return *instance;
}

bool lockFor(void* context) {
  auto* waker = static_cast<Waker*>(context);
  std::timed_mutex& lock = telemetryMapping.mappingLock;
  while (!lock.try_lock_for(kLockSlice))
    if (waker->closed.load()) return false;
  return true;
}

void unlockFor(void*) { telemetryMapping.mappingLock.unlock(); }

bool endedFor(void* context) {
  return static_cast<Waker*>(context)->closed.load();
}

void run(Waker* waker) {
  const WaitCaller caller{lockFor, unlockFor, endedFor, waker, 0};
  while (!waker->closed.load()) {
    if (!waitForNewTick(waker->seen, kThreadWaitMs, caller)) continue;
    waker->signalled.store(waker->seen.signalled);
    if (waker->queued.exchange(true)) continue;  // the queued call covers it
    if (napi_call_threadsafe_function(waker->call, nullptr,
                                      napi_tsfn_nonblocking) != napi_ok)
      waker->queued.store(false);
  }
}

// On the JavaScript thread. Cleared before onData runs, so that a tick that
// comes while it runs queues the next call.
void callOnData(napi_env env, napi_value onData, void* context, void*) {
  auto* waker = static_cast<Waker*>(context);
  if (env == nullptr || waker->closed.load()) return;
  waker->queued.store(false);
  napi_value undefined = nullptr;
  napi_value signalled = nullptr;
  napi_get_undefined(env, &undefined);
  napi_get_boolean(env, waker->signalled.load(), &signalled);
  // A throwing onData is the environment's uncaught exception, as a timer's.
  napi_call_function(env, undefined, onData, 1, &signalled, nullptr);
}

void forget(Waker* waker) {
  Running& all = running();
  std::lock_guard<std::mutex> guard(all.lock);
  for (auto at = all.wakers.begin(); at != all.wakers.end(); ++at)
    if (*at == waker) {
      all.wakers.erase(at);
      return;
    }
}

// Ends the thread and waits for it. Every sleep of the wait is woken, so
// this takes a moment (a POSIX futex wait that has just checked its flag
// misses the wake, and ends within its tick period).
void joinThread(Waker* waker) {
  waker->closed.store(true);
  wakeWaits();
  waker->thread.join();
}

void stopAtExit() {
  Running& all = running();
  std::vector<Waker*> wakers;
  {
    std::lock_guard<std::mutex> guard(all.lock);
    wakers.swap(all.wakers);
  }
  for (Waker* waker : wakers) joinThread(waker);
}

// On the JavaScript thread: close(), or the environment's teardown.
void closeWaker(Waker* waker) {
  if (waker->joined) return;
  forget(waker);
  if (waker->thread.joinable()) joinThread(waker);
  waker->joined = true;
  napi_release_threadsafe_function(waker->call, napi_tsfn_abort);
  if (waker->closer != nullptr) {
    napi_delete_reference(waker->env, waker->closer);
    waker->closer = nullptr;
  }
}

void closeAtTeardown(void* context) {
  auto* waker = static_cast<Waker*>(context);
  closeWaker(waker);
}

napi_value close(napi_env env, napi_callback_info info) {
  void* context = nullptr;
  napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &context);
  auto* waker = static_cast<Waker*>(context);
  if (!waker->joined) {
    napi_remove_env_cleanup_hook(env, closeAtTeardown, waker);
    closeWaker(waker);
  }
  napi_value undefined = nullptr;
  napi_get_undefined(env, &undefined);
  return undefined;
}

// close() goes last: once nothing can call it, the waker is closed.
void deleteWaker(napi_env, void* context, void*) {
  delete static_cast<Waker*>(context);
}

}  // namespace

Napi::Value openDataWaker(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsFunction()) {
    Napi::TypeError::New(env, "openDataWaker: onData must be a function")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  auto* waker = new (std::nothrow) Waker;
  if (waker == nullptr) {
    Napi::Error::New(env, "openDataWaker: out of memory")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  waker->env = env;
  napi_value name = Napi::String::New(env, "irsdk data waker");
  napi_value closer = nullptr;
  if (napi_create_threadsafe_function(env, info[0], nullptr, name, 0, 1,
                                      nullptr, nullptr, waker, callOnData,
                                      &waker->call) != napi_ok) {
    delete waker;
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  if (napi_create_function(env, "close", NAPI_AUTO_LENGTH, close, waker,
                           &closer) != napi_ok ||
      napi_add_finalizer(env, closer, waker, deleteWaker, nullptr, nullptr) !=
          napi_ok) {
    napi_release_threadsafe_function(waker->call, napi_tsfn_abort);
    delete waker;
    Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Value();
  }
  napi_create_reference(env, closer, 1, &waker->closer);
  {
    Running& all = running();
    std::lock_guard<std::mutex> guard(all.lock);
    if (!all.exitHandlerAdded)
      all.exitHandlerAdded = std::atexit(stopAtExit) == 0;
    all.wakers.push_back(waker);
  }
  napi_add_env_cleanup_hook(env, closeAtTeardown, waker);
  // std::thread reports a thread it cannot start only by throwing.
  try {
    waker->thread = std::thread(run, waker);
  } catch (const std::system_error&) {
    Napi::Error::New(env, "openDataWaker: no thread could be started")
        .ThrowAsJavaScriptException();
    napi_remove_env_cleanup_hook(env, closeAtTeardown, waker);
    closeWaker(waker);
    return Napi::Value();
  }
  return Napi::Value(env, closer);
}

}  // namespace irsdk
