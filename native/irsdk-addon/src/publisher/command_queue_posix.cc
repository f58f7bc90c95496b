#include <errno.h>
#include <fcntl.h>
#include <mqueue.h>
#include <string.h>

#include "../telemetry/platform.h"
#include "command_queue.h"

namespace irsdk::publisher {

using platform::kBroadcastMessageSize;
using platform::kPosixBroadcastQueueName;

bool createCommandQueue(bool replace, void*& handle, Failure& failure) {
  if (replace) mq_unlink(kPosixBroadcastQueueName);
  struct mq_attr attributes = {};
  attributes.mq_maxmsg = kCommandQueueCapacity;
  attributes.mq_msgsize = kBroadcastMessageSize;
  mqd_t queue =
      mq_open(kPosixBroadcastQueueName,
              O_RDONLY | O_NONBLOCK | O_CREAT | O_EXCL, 0600, &attributes);
  if (queue == static_cast<mqd_t>(-1)) {
    failure =
        errno == EEXIST
            ? Failure{kExists, std::string("a command queue already exists (") +
                                   kPosixBroadcastQueueName + ")"}
            : Failure{kFailed, std::string("mq_open: ") + strerror(errno)};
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
  mq_unlink(kPosixBroadcastQueueName);
  handle = nullptr;
}

}  // namespace irsdk::publisher
