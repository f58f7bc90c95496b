// The floor of the native data waker, in plain C on node_api.h: a thread
// that sleeps on the POSIX event's counter (FUTEX_WAIT on its read-only
// mapping) and, each time it moves, calls JavaScript through a thread-safe
// function, at most one call queued. No lock, no look at the block, no
// period bound: the two wakes (this thread, then the JavaScript thread) and
// the calls the waker cannot do without. Linux only.
//   open(eventName, onData) -> close()
#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <node_api.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

typedef struct {
  const uint32_t* counter;
  napi_threadsafe_function call;
  pthread_t thread;
  int closed;
  int queued;
} Floor;

static void* run(void* context) {
  Floor* floor = context;
  uint32_t seen = __atomic_load_n(floor->counter, __ATOMIC_ACQUIRE);
  while (!__atomic_load_n(&floor->closed, __ATOMIC_ACQUIRE)) {
    struct timespec timeout = {0, 100 * 1000000L};
    syscall(SYS_futex, floor->counter, FUTEX_WAIT, seen, &timeout, NULL, 0);
    uint32_t now = __atomic_load_n(floor->counter, __ATOMIC_ACQUIRE);
    if (now == seen) continue;
    seen = now;
    if (__atomic_exchange_n(&floor->queued, 1, __ATOMIC_ACQ_REL) == 0)
      napi_call_threadsafe_function(floor->call, NULL, napi_tsfn_nonblocking);
  }
  return NULL;
}

static void callOnData(napi_env env, napi_value onData, void* context,
                       void* data) {
  (void)data;
  Floor* floor = context;
  if (env == NULL) return;
  __atomic_store_n(&floor->queued, 0, __ATOMIC_RELEASE);
  napi_value undefined;
  napi_get_undefined(env, &undefined);
  napi_call_function(env, undefined, onData, 0, NULL, NULL);
}

static napi_value closeFloor(napi_env env, napi_callback_info info) {
  void* context;
  napi_get_cb_info(env, info, NULL, NULL, NULL, &context);
  Floor* floor = context;
  napi_value undefined;
  napi_get_undefined(env, &undefined);
  if (floor->counter == NULL) return undefined;
  __atomic_store_n(&floor->closed, 1, __ATOMIC_RELEASE);
  syscall(SYS_futex, floor->counter, FUTEX_WAKE, INT_MAX, NULL, NULL, 0);
  pthread_join(floor->thread, NULL);
  napi_release_threadsafe_function(floor->call, napi_tsfn_abort);
  munmap((void*)floor->counter, sizeof(uint32_t));
  floor->counter = NULL;
  return undefined;
}

static napi_value openFloor(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_get_cb_info(env, info, &argc, argv, NULL, NULL);
  char name[128] = "/dev/shm";
  size_t length = 0;
  napi_get_value_string_utf8(env, argv[0], name + 8, sizeof name - 8, &length);
  int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    napi_throw_error(env, NULL, "no event");
    return NULL;
  }
  void* counter =
      mmap(NULL, sizeof(uint32_t), PROT_READ, MAP_SHARED, descriptor, 0);
  close(descriptor);
  Floor* floor = calloc(1, sizeof *floor);
  floor->counter = counter;
  napi_value resource;
  napi_create_string_utf8(env, "waker floor", NAPI_AUTO_LENGTH, &resource);
  napi_create_threadsafe_function(env, argv[1], NULL, resource, 0, 1, NULL,
                                  NULL, floor, callOnData, &floor->call);
  pthread_create(&floor->thread, NULL, run, floor);
  napi_value closer;
  napi_create_function(env, "close", NAPI_AUTO_LENGTH, closeFloor, floor,
                       &closer);
  return closer;
}

NAPI_MODULE_INIT() {
  napi_value function;
  napi_create_function(env, "open", NAPI_AUTO_LENGTH, openFloor, NULL,
                       &function);
  napi_set_named_property(env, exports, "open", function);
  return exports;
}
