// The POSIX listener: a message queue under the stand-in's queue name, of
// this user alone, which the module opens for each command it sends.
#include <errno.h>
#include <fcntl.h>
#include <mqueue.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../telemetry/platform.h"
#include "command_queue.h"
#include "posix_objects.h"

namespace irsdk::publisher {

using platform::kBroadcastMessageSize;

namespace {

constexpr mqd_t kNoQueue = static_cast<mqd_t>(-1);

mqd_t createQueue(const char* name) {
  struct mq_attr attributes = {};
  attributes.mq_maxmsg = kCommandQueueCapacity;
  attributes.mq_msgsize = kBroadcastMessageSize;
  return mq_open(name, O_RDONLY | O_NONBLOCK | O_CREAT | O_EXCL, 0600,
                 &attributes);
}

#if defined(__linux__)
// Whether the queue at `name` is another user's, and whose. A queue that
// this user may open is asked for its owner (on Linux a queue descriptor is
// a file descriptor of the queue's inode); one it can open in no way is
// none of its own, whoever holds it.
bool foreignQueue(const char* name, Failure& failure) {
  mqd_t queue = mq_open(name, O_WRONLY | O_NONBLOCK);
  if (queue == kNoQueue && errno == EACCES)
    queue = mq_open(name, O_RDONLY | O_NONBLOCK);
  std::string prefix =
      std::string("the command queue ") + name + " belongs to another user";
  if (queue == kNoQueue) {
    if (errno != EACCES) return false;
    failure = {kForeign, prefix + ", who keeps it closed to this one"};
    return true;
  }
  struct stat status;
  bool foreign = fstat(queue, &status) == 0 && status.st_uid != geteuid();
  mq_close(queue);
  if (foreign) failure = {kForeign, prefix + ", " + userOf(status.st_uid)};
  return foreign;
}
#else
// Elsewhere a queue descriptor is no file and tells no owner.
bool foreignQueue(const char*, Failure&) { return false; }
#endif

}  // namespace

// A queue that is there already is a dead listener's of this user, which
// `replace` removes, or another user's, which only that user can remove:
// saying so beats suggesting a `replace` that cannot help.
bool createCommandQueue(bool replace, void*& handle, Failure& failure) {
  const platform::PosixNames* names = usableNames(failure);
  if (names == nullptr) return false;
  mqd_t queue = createQueue(names->queue);
  int error = errno;
  if (queue == kNoQueue && error == EEXIST) {
    if (foreignQueue(names->queue, failure)) return false;
    if (replace) {
      mq_unlink(names->queue);
      queue = createQueue(names->queue);
      error = errno;
    }
  }
  if (queue == kNoQueue && error == EEXIST) {
    failure = {kExists, std::string("a command queue already exists (") +
                            names->queue + ")"};
    return false;
  }
  if (queue == kNoQueue) {
    failure = {kFailed, std::string("mq_open: ") + strerror(error)};
    return false;
  }
  handle = reinterpret_cast<void*>(static_cast<intptr_t>(queue));
  return true;
}

std::vector<ReceivedCommand> receiveCommands(void* handle) {
  mqd_t queue = static_cast<mqd_t>(reinterpret_cast<intptr_t>(handle));
  std::vector<ReceivedCommand> received;
  unsigned char message[kBroadcastMessageSize];
  // Bounded, so that a sender that keeps the queue full cannot hold the
  // caller here.
  for (int i = 0; i < 4 * kCommandQueueCapacity; ++i) {
    ssize_t length = mq_receive(queue, reinterpret_cast<char*>(message),
                                sizeof message, nullptr);
    if (length < 0) break;
    if (length != kBroadcastMessageSize) continue;
    auto word = [&](int at) {
      return static_cast<uint32_t>(message[at]) |
             static_cast<uint32_t>(message[at + 1]) << 8 |
             static_cast<uint32_t>(message[at + 2]) << 16 |
             static_cast<uint32_t>(message[at + 3]) << 24;
    };
    received.push_back({word(0), word(4)});
  }
  return received;
}

void removeCommandQueue(void*& handle) {
  mq_close(static_cast<mqd_t>(reinterpret_cast<intptr_t>(handle)));
  mq_unlink(platform::posixNames().queue);
  handle = nullptr;
}

void removeQueueAtOwnNames() {
  if (platform::posixNames().suffixed) mq_unlink(platform::posixNames().queue);
}

}  // namespace irsdk::publisher
